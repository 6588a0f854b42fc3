#pragma once

namespace Dravin::Architecture::Basic {

// Hue in degrees, saturation and lightness in percent.
struct HSL {
    double H = 0;
    double S = 0;
    double L = 0;

    HSL() = default;
    HSL(double h, double s, double l) : H(h), S(s), L(l) {}

    bool operator==(const HSL&) const = default;
};

}  // namespace Dravin::Architecture::Basic
