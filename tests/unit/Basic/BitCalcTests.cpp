/*
 * Checks bit and byte helpers against fixed results, mainly at their edges: empty or too large
 * input, bit positions beyond 31 and negative numbers. The calls are independent of each other,
 * and SplitIntToBytes gives its two results through its last arguments.
 */
#include "Core/Architecture/Basic/BitCalc.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/ExtensionMethod.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace Dravin::Architecture::Basic;

TEST(BitCalc, BoolsToByteReadsTheFlagsAsBinaryDigits) {
    const std::array<bool, 3> five{true, false, true};
    // This input settles the digit order: the first flag is the highest digit, so false, true
    // reads as 01, which is 1 and not 2.
    const std::array<bool, 2> one{false, true};
    const std::array<bool, 8> all{true, true, true, true, true, true, true, true};
    // The value decides, not the number of flags: two leading zeros leave 255, while the nine
    // flags further down make 256 and overflow.
    const std::array<bool, 10> leadingZeros{false, false, true, true, true, true, true, true, true, true};
    EXPECT_EQ(BitCalc::BoolsToByte(five), 5);
    EXPECT_EQ(BitCalc::BoolsToByte(one), 1);
    EXPECT_EQ(BitCalc::BoolsToByte(all), 255);
    EXPECT_EQ(BitCalc::BoolsToByte(leadingZeros), 255);
    EXPECT_THROW(BitCalc::BoolsToByte({}), ArgumentException);
    const std::array<bool, 9> nine{true, false, false, false, false, false, false, false, false};
    EXPECT_THROW(BitCalc::BoolsToByte(nine), OverflowException);
}

TEST(BitCalc, BitPositionsWrapAtThirtyTwo) {
    EXPECT_EQ(BitCalc::SetBit(0, 33), 2);
    EXPECT_EQ(BitCalc::SetBit(0, 31), INT32_MIN);
    // Position 32 wraps to bit 0. In -1 each bit is set, so clearing the lowest leaves -2.
    EXPECT_EQ(BitCalc::ClearBit(-1, 32), -2);
    EXPECT_TRUE(BitCalc::IsBitSet(0x80, 7));
    EXPECT_TRUE(BitCalc::IsBitSet(0x01, 32));
    EXPECT_FALSE(BitCalc::IsBitSet(0xFF, 8));
    EXPECT_FALSE(BitCalc::IsBitSet(0xFF, 31));
}

TEST(BitCalc, CombineAndSplit) {
    EXPECT_EQ(BitCalc::CombineBytesToInt(0x12, 0x34), 0x1234);
    std::uint8_t high = 0, low = 0;
    BitCalc::SplitIntToBytes(0x1234, high, low);
    EXPECT_EQ(high, 0x12);
    EXPECT_EQ(low, 0x34);
    // -2 is 0xFFFFFFFE as 32 bits; just the low 16 are split, and the upper half is dropped.
    BitCalc::SplitIntToBytes(-2, high, low);
    EXPECT_EQ(high, 0xFF);
    EXPECT_EQ(low, 0xFE);
}

TEST(ExtensionMethod, PaddingFillsButNeverCuts) {
    const std::vector<std::uint8_t> three{1, 2, 3};
    const std::vector<std::uint8_t> six{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ExtensionMethod::Padding<std::uint8_t>(three, 5, 0), (std::vector<std::uint8_t>{1, 2, 3, 0, 0}));
    EXPECT_EQ(ExtensionMethod::Padding<std::uint8_t>(six, 5, 0), six);
    EXPECT_EQ(ExtensionMethod::Padding<std::uint8_t>({}, 2, 9), (std::vector<std::uint8_t>{9, 9}));
}
