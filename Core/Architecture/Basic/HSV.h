#pragma once

namespace Dravin::Architecture::Basic {

// Hue in degrees (0 <= h < 360), saturation and value in percent.
struct HSV {
    double h = 0;
    double s = 0;
    double v = 0;

    HSV() = default;
    HSV(double h, double s, double v) : h(h), s(s), v(v) {}

    bool operator==(const HSV&) const = default;
};

}  // namespace Dravin::Architecture::Basic
