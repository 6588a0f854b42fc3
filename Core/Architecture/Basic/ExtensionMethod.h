#pragma once

#include "Core/Architecture/Event/Object.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Dravin::Architecture::Basic {

// Conversions and sequence helpers shared across the application.
//
// The text of a value (ToStr) follows the payload rules of the web bridge: texts as they
// are, true/false as "True"/"False", numbers in their invariant form, JSON objects and
// arrays as indented JSON, null and absent values as "". Conversions from text never
// fail: they return the default for text that does not parse.
class ExtensionMethod {
public:
    // Dates and times without a time zone, to the millisecond.
    using DateTime = std::chrono::local_time<std::chrono::milliseconds>;
    // What ToDateTime answers for text that is not a date: 0001-01-01 00:00:00.
    static DateTime DefaultDateTime();

    static std::string ToStr(std::nullptr_t) { return {}; }
    template <typename T>
    static std::string ToStr(const T& value);

    // Optional sign and surrounding blanks; anything else gives the default.
    template <typename T>
    static std::int32_t ToInt(const T& value, std::int32_t defaultValue) {
        return ParseInt32(ToStr(value), defaultValue);
    }
    template <typename T>
    static std::uint16_t ToUInt16(const T& value, std::uint16_t defaultValue) {
        return ParseUInt16(ToStr(value), defaultValue);
    }
    // "True" or "False" in any letter case, blanks around allowed.
    template <typename T>
    static bool ToBool(const T& value, bool defaultValue) {
        return ParseBool(ToStr(value), defaultValue);
    }
    // A decimal number with optional sign, digit grouping by ",", point, exponent, or
    // "NaN"/"Infinity"; 0 for anything else, including values beyond the type's range.
    template <typename T>
    static float ToFloat(const T& value) {
        return ParseFloat(ToStr(value));
    }
    template <typename T>
    static double ToDouble(const T& value) {
        return ParseDouble(ToStr(value));
    }
    // "yyyy-MM-dd" or "M/d/yyyy", optionally followed by " " or "T" and
    // "HH:mm[:ss[.fff]]"; DefaultDateTime() for anything else.
    template <typename T>
    static DateTime ToDateTime(const T& value) {
        return ParseDateTime(ToStr(value));
    }

    // The enumeration value equal to `value` whether or not a member is named for it;
    // `defaultValue` only when the number does not fit the enumeration's underlying type.
    template <typename TEnum>
    requires std::is_enum_v<TEnum>
    static TEnum ToEnum(std::int32_t value, TEnum defaultValue) {
        using Underlying = std::underlying_type_t<TEnum>;
        if (!std::in_range<Underlying>(value)) return defaultValue;
        return static_cast<TEnum>(static_cast<Underlying>(value));
    }

    static bool IsNullOrEmpty(const char* text) { return text == nullptr || *text == '\0'; }
    static bool IsNullOrEmpty(std::string_view text) { return text.empty(); }
    static bool IsNotNullOrEmpty(const char* text) { return !IsNullOrEmpty(text); }
    static bool IsNotNullOrEmpty(std::string_view text) { return !IsNullOrEmpty(text); }
    // White space is judged over the UTF-8 text's characters (Unicode White_Space).
    static bool IsNullOrWhiteSpace(const char* text) {
        return text == nullptr || IsNullOrWhiteSpace(std::string_view(text));
    }
    static bool IsNullOrWhiteSpace(std::string_view text);

    // The source, then `filler` until the result holds `length` items. A source that is
    // already as long or longer comes back whole, never cut.
    template <typename T>
    static std::vector<T> Padding(std::span<const T> source, std::size_t length, T filler) {
        std::vector<T> result(source.begin(), source.end());
        if (result.size() < length) result.resize(length, filler);
        return result;
    }

private:
    template <typename T>
    static constexpr bool IsJson = std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>;

    template <typename T>
    static std::string ValueText(const T& value);
    static std::string ObjectText(const Event::Object& value);
    template <typename Json>
    static std::string JsonText(const Json& value);

    static std::string BoolText(bool value) { return value ? "True" : "False"; }
    static std::string NumberText(double value);
    static std::string NumberText(float value);

    static std::int32_t ParseInt32(std::string_view text, std::int32_t defaultValue);
    static std::uint16_t ParseUInt16(std::string_view text, std::uint16_t defaultValue);
    static bool ParseBool(std::string_view text, bool defaultValue);
    static float ParseFloat(std::string_view text);
    static double ParseDouble(std::string_view text);
    static DateTime ParseDateTime(std::string_view text);
};

template <typename T>
std::string ExtensionMethod::ToStr(const T& value) {
    if constexpr (std::is_same_v<T, Event::Object>) {
        return ObjectText(value);
    } else {
        return ValueText(value);
    }
}

template <typename T>
std::string ExtensionMethod::ValueText(const T& value) {
    if constexpr (IsJson<T>) {
        return JsonText(value);
    } else if constexpr (std::is_convertible_v<const T&, const char*>) {
        const char* text = value;
        return text ? std::string(text) : std::string();
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        return BoolText(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        if constexpr (std::is_same_v<T, float>) {
            return NumberText(value);
        } else {
            return NumberText(static_cast<double>(value));
        }
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        // Enumerations have no member names at run time; they read as their number.
        if constexpr (std::is_enum_v<T>) {
            return std::to_string(static_cast<std::underlying_type_t<T>>(value));
        } else if constexpr (sizeof(T) < sizeof(int)) {
            return std::to_string(static_cast<int>(value));
        } else {
            return std::to_string(value);
        }
    } else if constexpr (requires {
                             value.has_value();
                             *value;
                         }) {
        return value.has_value() ? ToStr(*value) : std::string();
    } else if constexpr (std::is_constructible_v<nlohmann::ordered_json, const T&>) {
        return JsonText(nlohmann::ordered_json(value));
    } else {
        return {};  // a value without a text form
    }
}

template <typename Json>
std::string ExtensionMethod::JsonText(const Json& value) {
    using value_t = typename Json::value_t;
    switch (value.type()) {
    case value_t::null:
    case value_t::discarded:
        return {};
    case value_t::string:
        return value.template get_ref<const typename Json::string_t&>();
    case value_t::boolean:
        return BoolText(value.template get<bool>());
    case value_t::number_integer:
        return std::to_string(value.template get<std::int64_t>());
    case value_t::number_unsigned:
        return std::to_string(value.template get<std::uint64_t>());
    case value_t::number_float:
        return NumberText(value.template get<double>());
    case value_t::object:
    case value_t::array:
    case value_t::binary:
        // Text that is not valid UTF-8 is replaced rather than failing: ToStr never fails.
        return value.dump(2, ' ', false, Json::error_handler_t::replace);
    }
    return {};
}

}  // namespace Dravin::Architecture::Basic
