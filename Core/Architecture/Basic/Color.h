/*
 * Holds a colour as four bytes and converts it to and from one packed 32-bit number.
 */
#pragma once

#include <cstdint>

namespace Dravin::Architecture::Basic {

// The platform's colour value: alpha, red, green and blue bytes (#AARRGGBB).
struct Color {
    std::uint8_t A = 0;
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;

    static constexpr Color FromArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return Color{a, r, g, b};
    }
    static constexpr Color FromArgb(std::uint32_t argb) {
        // Each cast keeps the lowest byte: 0xFF102030 gives A 255, R 16, G 32 and B 48.
        return {static_cast<std::uint8_t>(argb >> 24), static_cast<std::uint8_t>(argb >> 16),
                static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb)};
    }
    constexpr std::uint32_t ToArgb() const {
        // Widened before the shift, because a byte promotes to a signed int and an alpha of 128 or
        // more would reach its sign bit.
        return static_cast<std::uint32_t>(A) << 24 | static_cast<std::uint32_t>(R) << 16 |
               static_cast<std::uint32_t>(G) << 8 | B;
    }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace Dravin::Architecture::Basic
