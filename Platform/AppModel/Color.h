#pragma once

#include <cstdint>

namespace Dravin::Platform::AppModel {

// The platform's colour value: alpha, red, green and blue bytes.
struct Color {
    std::uint8_t A = 0;
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;

    static constexpr Color FromArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return Color{a, r, g, b};
    }

    bool operator==(const Color&) const = default;
};

}  // namespace Dravin::Platform::AppModel
