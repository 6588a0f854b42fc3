#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace Dravin::Profile::Templates {

// Base of every profile byte image and of every module inside one: the bytes the object
// was read from, a read cursor, and the one-byte read primitives with which it parses
// itself. Images normally derive through ReversibleModel, which derives Parse and
// Serialize from one declaration of the fields.
//
// Every read is checked: reading past the end fails with IndexOutOfRangeException (after
// the cursor has moved, as callers may rely on), so a short or odd message from a
// controller is refused, never over-read.
class ReversibleBaseModel {
public:
    using Bytes = std::vector<std::uint8_t>;

    virtual ~ReversibleBaseModel() = default;

    // The object's bytes, in the layout Parse reads.
    virtual Bytes Serialize() = 0;
    // Reads the fields from the data, starting at Cursor.
    virtual void Parse() = 0;

    // Absent for an object built in memory.
    const std::optional<Bytes>& GetRawData() const noexcept { return RawData; }

    // The byte at Cursor; Cursor moves on by one first.
    std::uint8_t TakeAByte();
    // TakeAByte as 0..255.
    std::int32_t TakeAInt();
    // True only for the byte 1; 0 and 2..255 are false.
    bool TakeABool();
    // Bit `bit` (mod 32) of the byte at Cursor, which stays where it is; bits 8..31 are false.
    bool ReadABit(std::int32_t bit);
    void MoveToNext();
    // The next `count` bytes, or as many of them as exist; Cursor moves by `count` in any
    // case (back, for a negative count). Fails only when there is no data.
    Bytes TakeBytes(std::int32_t count);
    // The data as two-digit upper-case hexadecimal numbers joined by hyphens ("01-0A-FF").
    std::string ToString() const;

    // Index into the data of the next byte to read.
    std::int32_t Cursor = 0;

protected:
    // Marks the constructors that keep the data without parsing it: a constructor from data
    // parses in the most derived class, as only there does Parse reach that class's layout.
    struct KeepData {};

    ReversibleBaseModel() = default;
    ReversibleBaseModel(KeepData, Bytes data) : RawData(std::move(data)) {}

    // Fails with IndexOutOfRangeException unless the data holds `length` bytes from
    // Cursor on; for images whose last fields are read as far as they exist, which would
    // otherwise parse and write back short. Without data there is nothing to check.
    void RequireBytesFromCursor(std::int64_t length, std::string_view image) const;

    std::optional<Bytes> RawData;

private:
    const Bytes& data(const char* operation) const;
    std::uint8_t byteAt(std::int32_t index, const char* operation) const;
};

}  // namespace Dravin::Profile::Templates
