/*
 * Turns the JSON list of recognised but unsupported controllers into mode entries, one per product
 * id. The overload without arguments looks up the embedded resource and hands its text to the
 * other, which walks the devices array and converts each vendor and product id with
 * ParseHardwareId. A fault in the list throws and drops the modes gathered so far, so a caller
 * gets the whole list or nothing. Keys match in any letter case, and nothing is kept between
 * calls.
 */
#include "Core/Devices/Catalogue/UnsupportedDeviceConfigLoader.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/ManifestResources.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Dravin::Devices::Catalogue {

namespace {

using Architecture::Basic::InvalidOperationException;
using Json = nlohmann::ordered_json;

// The six ASCII blanks; a Unicode space such as U+00A0 counts as text.
constexpr std::string_view loaderBlanks = " \t\n\v\f\r";

// The result is a view into the caller's buffer and must not outlive it. For " 0x1F " the first
// kept index is 1 and the last is 4, which gives a length of 4.
std::string_view trimLoaderBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(loaderBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(loaderBlanks) - first + 1);
}

bool isBlankName(std::string_view name) { return trimLoaderBlanks(name).empty(); }

// Only A to Z are folded, whatever the locale. Keys of different length compare unequal, because
// both ends are given to std::equal.
bool sameKeyIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The member whose key matches in any letter case (the last of several), or null.
const Json* findMember(const Json& object, std::string_view key) {
    const Json* found = nullptr;
    for (const auto& [name, value] : object.items()) {
        if (sameKeyIgnoringCase(name, key)) found = &value;
    }
    // The pointer reaches into `object`, so it holds only while the parsed document lives
    // unchanged.
    return found;
}

// The text of a member; empty when it is absent or null.
std::string textMember(const Json& object, std::string_view key, std::string_view path) {
    const Json* member = findMember(object, key);
    // Absence is no fault here: the empty text is refused later, by the blank-name check for
    // "name" and by ParseHardwareId for "vid".
    if (member == nullptr || member->is_null()) return {};
    if (!member->is_string()) {
        throw InvalidOperationException(fmt::format("Unsupported device config: {}.{} must be a text", path, key));
    }
    return member->get<std::string>();
}

// Reads `digits` whole in `base`; false for anything else or a value past 64 bits.
bool readWholeNumber(std::string_view digits, int base, std::int64_t& value) {
    if (digits.empty()) return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The end check refuses trailing characters: "12ab" in base 10 stops after "12" without an
    // error code, yet is no whole number.
    return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

std::vector<Models::ModeConfig> UnsupportedDeviceConfigLoader::LoadModes() {
    const auto resource = Architecture::Basic::ManifestResources::Find(ResourceName);
    if (!resource) {
        throw InvalidOperationException(fmt::format("Unsupported device config resource not found: {}", ResourceName));
    }
    return LoadModes(*resource);
}

std::vector<Models::ModeConfig> UnsupportedDeviceConfigLoader::LoadModes(std::string_view json) {
    Json root;
    try {
        root = Json::parse(json);
    } catch (const Json::parse_error& error) {
        throw InvalidOperationException(fmt::format("Unsupported device config is not valid JSON: {}", error.what()));
    }
    // A root that is not an object takes the same path as a missing member and gets the same
    // message.
    const Json* devices = root.is_object() ? findMember(root, "devices") : nullptr;
    if (devices == nullptr || !devices->is_array()) {
        throw InvalidOperationException("Unsupported device config must contain a devices array");
    }

    std::vector<Models::ModeConfig> modes;
    for (std::size_t index = 0; index < devices->size(); ++index) {
        const Json& device = (*devices)[index];
        const std::string path = fmt::format("devices[{}]", index);
        if (!device.is_object()) {
            throw InvalidOperationException(fmt::format("Unsupported device config: {} must be an object", path));
        }
        const std::string name = textMember(device, "name", path);
        if (isBlankName(name)) throw InvalidOperationException("Unsupported device name cannot be empty");
        const Json* pids = findMember(device, "pids");
        if (pids != nullptr && !pids->is_null() && !pids->is_array()) {
            throw InvalidOperationException(fmt::format("Unsupported device config: {}.pids must be a list", path));
        }
        // empty() is true for a JSON null as well as for an empty list, so a null "pids", let
        // through by the type check above, is refused here.
        if (pids == nullptr || pids->empty()) {
            throw InvalidOperationException(fmt::format("Unsupported device {} must contain at least one pid", name));
        }
        const std::int32_t vendorId = ParseHardwareId(textMember(device, "vid", path), name + ".vid");
        for (std::size_t pidIndex = 0; pidIndex < pids->size(); ++pidIndex) {
            const Json& pid = (*pids)[pidIndex];
            if (!pid.is_null() && !pid.is_string()) {
                throw InvalidOperationException(
                    fmt::format("Unsupported device config: {}.pids[{}] must be a text", path, pidIndex));
            }
            Models::ModeConfig mode;
            mode.ConnectionType = Models::ConnectionType::Wired;
            mode.Vid = vendorId;
            // A null pid is read as an empty text, so it fails as an invalid id and not as a wrong
            // type.
            mode.Pid = ParseHardwareId(pid.is_null() ? std::string() : pid.get<std::string>(), name + ".pids");
            mode.DeviceName = name;
            modes.push_back(std::move(mode));
        }
    }
    return modes;
}

std::int32_t UnsupportedDeviceConfigLoader::ParseHardwareId(std::string_view value, std::string_view fieldName) {
    std::string_view text = trimLoaderBlanks(value);
    const bool hexadecimal = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // from_chars leaves the value untouched when it finds no digits, so -1 stays out of range in
    // that case too.
    std::int64_t id = -1;
    bool read = false;
    if (hexadecimal) {
        // Blanks may stand between the prefix and the digits; no sign.
        const std::string_view digits = trimLoaderBlanks(text.substr(2));
        // from_chars knows no "0x" prefix, so it is cut off first. It does take a minus in base 16
        // and would read "0x-0" as 0, hence the sign test.
        read = !digits.starts_with('-') && readWholeNumber(digits, 16, id);
    } else {
        // from_chars takes "-" but not "+", and "+-0" is no number.
        const bool plus = text.starts_with('+');
        if (plus) text.remove_prefix(1);
        read = !(plus && text.starts_with('-')) && readWholeNumber(text, 10, id);
    }
    // The range test covers both bases: "65536" and "-1" read as numbers but are refused, while
    // "-0" passes as 0. The message quotes the text as given, blanks included.
    if (!read || id < 0 || id > 0xFFFF) {
        throw InvalidOperationException(fmt::format("Invalid unsupported device {}: {}", fieldName, value));
    }
    return static_cast<std::int32_t>(id);
}

}  // namespace Dravin::Devices::Catalogue
