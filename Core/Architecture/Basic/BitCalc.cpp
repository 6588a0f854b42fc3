/*
 * Packs flags into a byte, changes and tests single bits, and joins or splits two-byte numbers.
 * The bit work runs on unsigned values, so that bit 31 needs no special care.
 */
#include "Core/Architecture/Basic/BitCalc.h"

#include "Core/Architecture/Basic/Exceptions.h"

namespace Dravin::Architecture::Basic {

namespace {
// Keeps the low five bits, since a shift by 32 or more is undefined: 33 means bit 1 and -1 means
// bit 31.
std::uint32_t Mask(std::int32_t position) { return 1u << (static_cast<std::uint32_t>(position) & 31u); }
}  // namespace

std::uint8_t BitCalc::BoolsToByte(std::span<const bool> flags) {
    if (flags.empty()) throw ArgumentException("BoolsToByte needs at least one flag", "bools");
    unsigned value = 0;
    for (bool flag : flags) {
        value = (value << 1) | (flag ? 1u : 0u);
        // Tests the value, not the number of flags, so leading false flags cost nothing.
        if (value > 0xFF) throw OverflowException("Value was either too large or too small for an unsigned byte.");
    }
    return static_cast<std::uint8_t>(value);
}

std::int32_t BitCalc::SetBit(std::int32_t value, std::int32_t position) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) | Mask(position));
}

std::int32_t BitCalc::ClearBit(std::int32_t value, std::int32_t position) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) & ~Mask(position));
}

bool BitCalc::IsBitSet(std::uint8_t value, std::int32_t position) { return (value & Mask(position)) != 0; }

std::int32_t BitCalc::CombineBytesToInt(std::uint8_t high, std::uint8_t low) { return high * 256 + low; }

void BitCalc::SplitIntToBytes(std::int32_t value, std::uint8_t& high, std::uint8_t& low) {
    // Bits above 15 are dropped: 0x12345 gives 0x23 and 0x45.
    high = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    low = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace Dravin::Architecture::Basic
