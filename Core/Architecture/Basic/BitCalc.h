#pragma once

#include <cstdint>
#include <span>

namespace Dravin::Architecture::Basic {

// Bit and byte packing shared by the profile images.
class BitCalc {
public:
    // The flags as binary digits, first flag most significant: [true, false, true] -> 5.
    // Throws ArgumentException for no flags and OverflowException above 255.
    static std::uint8_t BoolsToByte(std::span<const bool> flags);

    // Positions are taken modulo 32.
    static std::int32_t SetBit(std::int32_t value, std::int32_t position);
    static std::int32_t ClearBit(std::int32_t value, std::int32_t position);
    // Positions 8 to 31 (modulo 32) yield false.
    static bool IsBitSet(std::uint8_t value, std::int32_t position);

    static std::int32_t CombineBytesToInt(std::uint8_t high, std::uint8_t low);
    // high = bits 8..15 of the value after an arithmetic shift, low = bits 0..7.
    static void SplitIntToBytes(std::int32_t value, std::uint8_t& high, std::uint8_t& low);
};

}  // namespace Dravin::Architecture::Basic
