/*
 * Rounds by comparing the distance to the floor with one half, and narrows to 32 bits only after
 * rounding.
 */
#include "Core/Architecture/Basic/Rounding.h"

#include <cmath>
#include <limits>

namespace Dravin::Architecture::Basic {

double Rounding::HalfToEven(double value) {
    if (!std::isfinite(value)) return value;
    const double floor = std::floor(value);
    const double fraction = value - floor;  // exact for doubles
    if (fraction > 0.5) return floor + 1.0;
    if (fraction < 0.5) return floor;
    // Works below zero as well: -2.5 has the floor -3, whose remainder is -1 and not 0, so the
    // result is -2.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::int32_t Rounding::ToInt32(double value) {
    const double rounded = HalfToEven(value);
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    // The rounded value is tested, not the input: 2147483647.4 rounds into range and is kept,
    // while 2147483647.5 rounds to 2147483648 and is not.
    if (!std::isfinite(rounded) || rounded < lowest || rounded > highest) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

}  // namespace Dravin::Architecture::Basic
