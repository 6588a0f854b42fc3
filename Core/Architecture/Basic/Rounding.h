#pragma once

#include <cstdint>

namespace Dravin::Architecture::Basic {

// The one rounding rule for values scaled between device images, colours and the page:
// nearest integer, an exact half to the even neighbour.
class Rounding {
public:
    // 2.5 -> 2, 3.5 -> 4, -2.5 -> -2. NaN and infinities come back unchanged.
    static double HalfToEven(double value);

    // HalfToEven, then to a 32-bit integer; a result that is not a number, is infinite or
    // lies outside the 32-bit range becomes INT32_MIN (never undefined behaviour).
    static std::int32_t ToInt32(double value);
};

}  // namespace Dravin::Architecture::Basic
