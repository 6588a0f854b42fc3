/*
 * Pins down the conversion of a double to a 32-bit integer: ties go to the even neighbour, and
 * what has no 32-bit result gives the lowest value.
 */
#include "Core/Architecture/Basic/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Dravin::Architecture::Basic::Rounding;

TEST(Rounding, HalfGoesToTheEvenNeighbour) {
    const struct {
        double in;
        std::int32_t out;
    } cases[] = {{2.5, 2},    {3.5, 4},    {-2.5, -2}, {-3.5, -4},   {0.5, 0},     {1.5, 2},
                 {2.4999, 2}, {2.5001, 3}, {-0.4, 0},  {254.5, 254}, {255.5, 256}, {-0.5, 0}};
    for (const auto& c : cases) EXPECT_EQ(Rounding::ToInt32(c.in), c.out) << c.in;
}

TEST(Rounding, NotANumberInfinityAndOutOfRangeBecomeTheLowestInt32) {
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    // The sum is 2147483648.5, just past the upper end, and -2147483649.0 is one below the lower
    // end.
    for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL, 2147483647.5 + 1, -2147483649.0, 1e300}) {
        EXPECT_EQ(Rounding::ToInt32(v), lowest) << v;
    }
    EXPECT_EQ(Rounding::ToInt32(2147483647.0), 2147483647);
    EXPECT_EQ(Rounding::ToInt32(-2147483648.0), lowest);
    // Lies above the largest int32 but rounds down to it, so it still counts as in range.
    EXPECT_EQ(Rounding::ToInt32(2147483647.4), 2147483647);
}
