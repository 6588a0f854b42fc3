/*
 * Decides whether a candidate version is newer than the current one. Both texts are split at the
 * dots into integers, which are compared from the left until two differ.
 */
#include "Core/Devices/VersionCheck.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dravin::Devices {

namespace {

constexpr std::string_view versionPartBlanks = " \t\n\v\f\r";

// A part is a decimal 32-bit integer with an optional sign between blanks; anything else,
// an overflow included, counts as 0.
std::int32_t versionPartValue(std::string_view part) {
    const auto first = part.find_first_not_of(versionPartBlanks);
    if (first == std::string_view::npos) return 0;
    // The search above found a non-blank, so the last one exists too and the length is at least 1.
    part = part.substr(first, part.find_last_not_of(versionPartBlanks) - first + 1);
    // from_chars takes "-" but not "+", and "+-1" is no number.
    if (part.starts_with('+')) {
        part.remove_prefix(1);
        if (part.empty() || part.front() < '0' || part.front() > '9') return 0;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The whole part must be used up: "12b" stops at the "b" and counts as 0, not 12.
    if (error != std::errc() || end != part.data() + part.size()) return 0;
    return value;
}

std::vector<std::int32_t> versionParts(std::string_view version) {
    std::vector<std::int32_t> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = version.find('.', start);
        // On the last part dot is npos, and substr cuts the oversized length to the end of the
        // text. "3.0." therefore gives 3, 0 and 0.
        parts.push_back(versionPartValue(version.substr(start, dot - start)));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

}  // namespace

bool VersionCheck::IsNeedToUpgrade(std::string_view current, std::string_view candidate) {
    if (current.empty() || candidate.empty()) return false;
    const auto currentParts = versionParts(current);
    const auto candidateParts = versionParts(candidate);
    // Versions with different numbers of parts are not ranked: "3.0" against "3.0.1" gives false.
    if (currentParts.size() != candidateParts.size()) return false;
    for (std::size_t i = 0; i < currentParts.size(); ++i) {
        // The first difference decides: from "2.9.9" to "3.0.0", 3 > 2 gives true at once. Numbers
        // are compared, so 10 beats 9.
        if (candidateParts[i] != currentParts[i]) return candidateParts[i] > currentParts[i];
    }
    return false;
}

}  // namespace Dravin::Devices
