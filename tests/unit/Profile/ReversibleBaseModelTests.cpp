/*
 * Drives the byte-reading primitives of the base model through a minimal subclass over hand-made
 * bytes. The take methods share one cursor, and a failed byte read still moves it, which changes
 * where the next read starts; the bit read leaves it in place. The checks inside a test therefore
 * depend on their order.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Dravin::Profile::Templates;
using Dravin::Architecture::Basic::ArgumentException;
using Dravin::Architecture::Basic::IndexOutOfRangeException;

namespace {

// The primitives on their own, over given bytes.
class Reader final : public ReversibleBaseModel {
public:
    Reader() = default;
    // The KeepData constructor stores the bytes without parsing them, which lets the tests move
    // the cursor themselves.
    explicit Reader(Bytes data) : ReversibleBaseModel(KeepData{}, std::move(data)) {}
    Bytes Serialize() override { return {}; }
    void Parse() override {}
};

}  // namespace

TEST(ReversibleBaseModel, FlagsAreTrueOnlyForOne) {
    Reader reader({2, 1, 0, 255});
    EXPECT_FALSE(reader.TakeABool());
    EXPECT_TRUE(reader.TakeABool());
    EXPECT_FALSE(reader.TakeABool());
    EXPECT_FALSE(reader.TakeABool());
    EXPECT_EQ(reader.Cursor, 4);
}

TEST(ReversibleBaseModel, ReadABitLeavesTheCursorAndWrapsAtThirtyTwo) {
    Reader reader({0x08, 0xFF});
    // 0x08 has just bit 3 set, and position 35 wraps to 35 - 32 = 3.
    EXPECT_TRUE(reader.ReadABit(3));
    EXPECT_FALSE(reader.ReadABit(2));
    EXPECT_TRUE(reader.ReadABit(35));
    EXPECT_EQ(reader.Cursor, 0);
    reader.MoveToNext();
    EXPECT_TRUE(reader.ReadABit(7));
    EXPECT_FALSE(reader.ReadABit(8));
    EXPECT_FALSE(reader.ReadABit(31));
}

TEST(ReversibleBaseModel, TakeBytesClipsButAlwaysMovesTheCursor) {
    Reader reader(std::vector<std::uint8_t>(20, 7));
    reader.Cursor = 10;
    EXPECT_EQ(reader.TakeBytes(32), std::vector<std::uint8_t>(10, 7));
    EXPECT_EQ(reader.Cursor, 42);
    EXPECT_THROW(reader.TakeAByte(), IndexOutOfRangeException);
    EXPECT_EQ(reader.Cursor, 43) << "the cursor moves before the read fails";

    EXPECT_TRUE(reader.TakeBytes(4).empty());
    EXPECT_TRUE(reader.TakeBytes(0).empty());
    EXPECT_EQ(reader.Cursor, 47);
    EXPECT_TRUE(reader.TakeBytes(-45).empty());
    EXPECT_EQ(reader.Cursor, 2);
    // One byte is read, not four: the value is 7 although its neighbours are 7 as well.
    EXPECT_EQ(reader.TakeAInt(), 7);
}

TEST(ReversibleBaseModel, ReadsOutsideTheDataFailCleanly) {
    Reader reader({1, 2});
    reader.Cursor = -1;
    EXPECT_THROW(reader.TakeAByte(), IndexOutOfRangeException);
    // The failed read moved the cursor from -1 to 0, so this one gets the first byte.
    EXPECT_EQ(reader.TakeAByte(), 1);
    reader.Cursor = INT32_MAX;
    EXPECT_THROW(reader.ReadABit(0), IndexOutOfRangeException);
    EXPECT_THROW(reader.TakeAInt(), IndexOutOfRangeException);
    EXPECT_EQ(reader.Cursor, INT32_MIN) << "the cursor wraps like a 32-bit integer";
    EXPECT_TRUE(reader.TakeBytes(INT32_MAX).empty());
}

TEST(ReversibleBaseModel, ToStringIsHyphenatedUpperCaseHex) {
    EXPECT_EQ(Reader({1, 10, 255}).ToString(), "01-0A-FF");
    // An empty vector counts as data, unlike the default-built object, which has none and throws.
    EXPECT_EQ(Reader(std::vector<std::uint8_t>{}).ToString(), "");
}

TEST(ReversibleBaseModel, AnObjectBuiltInMemoryHasNoDataToRead) {
    Reader reader;
    EXPECT_FALSE(reader.GetRawData().has_value());
    EXPECT_THROW(reader.ToString(), ArgumentException);
    EXPECT_THROW(reader.TakeBytes(1), ArgumentException);
    EXPECT_THROW(reader.TakeAByte(), ArgumentException);
}
