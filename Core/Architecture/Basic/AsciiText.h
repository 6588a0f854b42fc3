#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace Dravin::Architecture::Basic {

// Letter case and blanks of ASCII only: protocol words, keys, schemes, host names and
// numbers are ASCII, and the locale must not change how they compare.
struct AsciiText {
    static constexpr char ToLower(char c) noexcept {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }

    static std::string ToLower(std::string_view text) {
        std::string lower(text);
        std::ranges::transform(lower, lower.begin(), [](char c) { return ToLower(c); });
        return lower;
    }

    static constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
        return std::ranges::equal(a, b, [](char x, char y) { return ToLower(x) == ToLower(y); });
    }

    // The value of a hexadecimal digit of either case, or -1 for any other character.
    static constexpr int HexDigitValue(char c) noexcept {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Space, tab, line feed, vertical tab, form feed and carriage return.
    static constexpr bool IsBlank(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

    static constexpr std::string_view TrimBlanks(std::string_view text) noexcept {
        while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
        while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
        return text;
    }
};

}  // namespace Dravin::Architecture::Basic
