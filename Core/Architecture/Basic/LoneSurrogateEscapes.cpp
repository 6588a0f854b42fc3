#include "Core/Architecture/Basic/LoneSurrogateEscapes.h"

#include "Core/Architecture/Basic/AsciiText.h"

#include <cstddef>

namespace Dravin::Architecture::Basic {

namespace {

constexpr std::size_t escapeLength = 6;  // \uXXXX

// The code unit of the "\u" escape at `at`, or -1 when none is there.
int escapedUnit(std::string_view json, std::size_t at) {
    // The caller also probes the place after an escape, which may lie past the end, so the
    // position is compared first; otherwise the subtraction would wrap round.
    if (at > json.size() || json.size() - at < escapeLength || json[at] != '\\' || json[at + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + escapeLength; ++i) {
        const int digit = AsciiText::HexDigitValue(json[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHigh(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::string> LoneSurrogateEscapes::Replaced(std::string_view json) {
    if (json.find("\\u") == std::string_view::npos) return std::nullopt;  // most messages
    std::optional<std::string> replaced;
    std::size_t copied = 0;  // how much of `json` is in `replaced` already
    const auto replace = [&](std::size_t at) {
        // The replacement is six characters, as long as the escape it replaces, so the input size
        // is exactly the final size.
        if (!replaced) replaced.emplace().reserve(json.size());
        replaced->append(json.substr(copied, at - copied));
        replaced->append("\\uFFFD");
        copied = at + escapeLength;
    };
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            inString = !inString;
        } else if (c == '\\' && inString) {
            const int unit = escapedUnit(json, i);
            if (unit < 0) {
                ++i;  // a two-character escape, or one the parser refuses
            } else if (isHigh(unit) && isLow(escapedUnit(json, i + escapeLength))) {
                // Eleven here and one from the loop make the twelve characters of the pair.
                i += 2 * escapeLength - 1;  // a pair
            } else {
                if (isHigh(unit) || isLow(unit)) replace(i);
                i += escapeLength - 1;
            }
        }
    }
    if (replaced) replaced->append(json.substr(copied));
    return replaced;
}

}  // namespace Dravin::Architecture::Basic
