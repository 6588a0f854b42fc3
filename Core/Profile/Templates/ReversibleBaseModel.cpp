/*
 * Implements the checked reads with which an image parses itself from its optional raw bytes.
 * Single-byte and bit reads go through byteAt, which gets the bytes from data and so refuses an
 * object without any, while TakeBytes clips its range to what exists. The reads share one cursor,
 * so the order of calls decides which byte each of them gets.
 */
#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include "Core/Architecture/Basic/BitCalc.h"
#include "Core/Architecture/Basic/BitConverter.h"
#include "Core/Architecture/Basic/Exceptions.h"

#include <fmt/format.h>

#include <algorithm>

namespace Dravin::Profile::Templates {

using Architecture::Basic::ArgumentException;
using Architecture::Basic::IndexOutOfRangeException;

namespace {

// The cursor wraps like the 32-bit integer it is, never overflowing into undefined behaviour.
std::int32_t advance(std::int32_t cursor, std::int32_t by) {
    // Unsigned addition wraps by definition: 2147483647 advanced by 1 becomes -2147483648, a
    // position byteAt then refuses.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(cursor) + static_cast<std::uint32_t>(by));
}

}  // namespace

const ReversibleBaseModel::Bytes& ReversibleBaseModel::data(const char* operation) const {
    if (!RawData) {
        throw ArgumentException(fmt::format("{} needs data, but this object was built in memory", operation),
                                "RawData");
    }
    return *RawData;
}

std::uint8_t ReversibleBaseModel::byteAt(std::int32_t index, const char* operation) const {
    const Bytes& bytes = data(operation);
    if (index < 0 || static_cast<std::size_t>(index) >= bytes.size()) {
        throw IndexOutOfRangeException(
            fmt::format("{} at position {}: the data holds only {} bytes", operation, index, bytes.size()));
    }
    return bytes[static_cast<std::size_t>(index)];
}

std::uint8_t ReversibleBaseModel::TakeAByte() {
    const std::int32_t index = Cursor;
    Cursor = advance(Cursor, 1);
    return byteAt(index, "TakeAByte");
}

std::int32_t ReversibleBaseModel::TakeAInt() { return TakeAByte(); }

bool ReversibleBaseModel::TakeABool() { return TakeAByte() == 1; }

bool ReversibleBaseModel::ReadABit(std::int32_t bit) {
    return Architecture::Basic::BitCalc::IsBitSet(byteAt(Cursor, "ReadABit"), bit);
}

// Steps past a byte whose bits were read with ReadABit. No data is touched, so this does not fail
// even at the end.
void ReversibleBaseModel::MoveToNext() { Cursor = advance(Cursor, 1); }

ReversibleBaseModel::Bytes ReversibleBaseModel::TakeBytes(std::int32_t count) {
    // Fetched before the cursor moves, so a call without data leaves the cursor where it was.
    const Bytes& bytes = data("TakeBytes");
    // The sum is formed in 64 bits, as a cursor near the 32-bit limit plus count would overflow.
    const std::int64_t start = Cursor;
    const std::int64_t end = start + count;
    Cursor = advance(Cursor, count);
    const std::int64_t size = static_cast<std::int64_t>(bytes.size());
    // With 10 bytes, cursor 8 and count 5, the range 8 to 13 is cut to 8 to 10: two bytes are
    // returned and the cursor ends at 13.
    const std::int64_t from = std::clamp<std::int64_t>(start, 0, size);
    const std::int64_t to = std::clamp<std::int64_t>(end, 0, size);
    if (count <= 0 || from >= to) return {};
    return Bytes(bytes.begin() + from, bytes.begin() + to);
}

std::string ReversibleBaseModel::ToString() const {
    return Architecture::Basic::BitConverter::ToString(data("ToString"));
}

void ReversibleBaseModel::RequireBytesFromCursor(std::int64_t length, std::string_view image) const {
    // A cursor beyond the end makes this negative, so even a length of 0 is refused: 10 bytes at
    // cursor 12 leave -2.
    const auto available = static_cast<std::int64_t>(RawData ? RawData->size() : 0) - Cursor;
    if (RawData && available < length) {
        throw Architecture::Basic::IndexOutOfRangeException(
            fmt::format("the {} needs {} bytes from position {}, but the data holds only {}", image, length, Cursor,
                        RawData->size()));
    }
}

}  // namespace Dravin::Profile::Templates
