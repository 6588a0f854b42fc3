/*
 * Converts settings between the types callers ask for and the kinds the container stores, and logs
 * writes that fail. The Convert overloads serve the header's Get: a value is tested for its stored
 * kind, and a false answer makes Get return its default. Both integer widths share toInteger, and
 * numbers held as text go through parseNumber. Writes end in store, which passes a failure on to
 * the caller.
 */
#include "Core/Services/SettingServices.h"

#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/ExtensionMethod.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/RepeatedLines.h"
#include "Platform/Storage/ApplicationData.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <string_view>
#include <utility>

namespace Dravin::Services {

using Architecture::Basic::ExtensionMethod;
using Architecture::Logger::Log;
using Platform::Storage::PropertyValue;

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

template <typename Number>
bool parseNumber(std::string_view text, Number& target) {
    text = trimmed(text);
    // from_chars accepts a minus sign but no plus, so "+5" reads as 5 only once its sign is
    // removed.
    if (text.starts_with('+')) text.remove_prefix(1);
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12ab" stops at the a and is rejected. The target is written
    // only on success.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
    target = value;
    return true;
}

// Whole numbers from any stored kind: floating values round half to even.
template <typename Integer>
bool toInteger(const PropertyValue& stored, Integer& target) {
    std::int64_t wide = 0;
    if (const auto* number = std::get_if<std::int64_t>(&stored)) {
        wide = *number;
    } else if (const auto* real = std::get_if<double>(&stored)) {
        const double rounded = std::nearbyint(*real);
        // The cast is undefined outside the range of int64, so the range is tested first. The
        // upper bound is 2 to the power 63, itself one too large, hence the strict comparison. The
        // negated form also rejects NaN, for which both comparisons are false.
        if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) return false;
        wide = static_cast<std::int64_t>(rounded);
    } else if (const auto* flag = std::get_if<bool>(&stored)) {
        wide = *flag ? 1 : 0;
    } else if (!parseNumber(std::get<std::string>(stored), wide)) {
        // Text must be a whole number already, as it skips the rounding above: a stored 2.5 gives
        // 2, the text "2.5" fails.
        return false;
    }
    // 3000000000 fits the wide value but not an int32: it fails here instead of wrapping round.
    if (!std::in_range<Integer>(wide)) return false;
    target = static_cast<Integer>(wide);
    return true;
}

// Bytes of the value's text form; text is not copied for it.
std::size_t sizeOf(const PropertyValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return text->size();
    return std::visit([](const auto& other) { return ExtensionMethod::ToStr(other).size(); }, value);
}

}  // namespace

SettingServices::SettingServices() : SettingServices(Platform::Storage::ApplicationData::Current().LocalSettings()) {}

SettingServices::SettingServices(std::shared_ptr<Platform::Storage::ApplicationDataContainer> container)
    : container_(std::move(container)) {}

void SettingServices::store(const std::string& key, PropertyValue value) {
    // Measured before the move below, after which the value can no longer be relied on for the
    // warning.
    const std::size_t bytes = sizeOf(value);
    try {
        container_->Insert(key, std::move(value));
    } catch (...) {
        // The page may ask to store a refused value as often as it likes.
        if (Architecture::Logger::RepeatedLines::Admit("The setting was not stored",
                                                       Architecture::Logger::LogEventLevel::Warning)) {
            Log::Warning("The setting {0} ({1} bytes) was not stored: {2}", key, bytes, std::current_exception());
        }
        // Thrown on even when the warning was held back, so the caller learns of the failure
        // either way.
        throw;
    }
}

bool SettingServices::Convert(const PropertyValue& stored, std::string& target) {
    target = std::visit([](const auto& value) { return ExtensionMethod::ToStr(value); }, stored);
    return true;
}

bool SettingServices::Convert(const PropertyValue& stored, bool& target) {
    if (const auto* flag = std::get_if<bool>(&stored)) {
        target = *flag;
    } else if (const auto* number = std::get_if<std::int64_t>(&stored)) {
        target = *number != 0;
    } else if (const auto* real = std::get_if<double>(&stored)) {
        target = *real != 0.0;
    } else {
        // Only the two words count, in either case and with blanks around them: " TRUE " is true,
        // while the text "1" does not convert although the number 1 does.
        const std::string_view text = trimmed(std::get<std::string>(stored));
        if (Architecture::Basic::AsciiText::EqualsIgnoringCase(text, "true")) {
            target = true;
        } else if (Architecture::Basic::AsciiText::EqualsIgnoringCase(text, "false")) {
            target = false;
        } else {
            return false;
        }
    }
    return true;
}

bool SettingServices::Convert(const PropertyValue& stored, std::int32_t& target) { return toInteger(stored, target); }

bool SettingServices::Convert(const PropertyValue& stored, std::int64_t& target) { return toInteger(stored, target); }

bool SettingServices::Convert(const PropertyValue& stored, double& target) {
    if (const auto* real = std::get_if<double>(&stored)) {
        target = *real;
    } else if (const auto* number = std::get_if<std::int64_t>(&stored)) {
        target = static_cast<double>(*number);
    } else if (const auto* flag = std::get_if<bool>(&stored)) {
        target = *flag ? 1.0 : 0.0;
    } else {
        return parseNumber(std::get<std::string>(stored), target);
    }
    return true;
}

}  // namespace Dravin::Services
