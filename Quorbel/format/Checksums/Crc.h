#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Quorbel::Checksums {

// CRC-16/XMODEM (polynomial 0x1021, initial 0, not reflected, no final XOR). Passing the CRC
// of earlier bytes as `crc` continues it over `data`.
std::uint16_t crc16(std::span<const std::uint8_t> data, std::uint16_t crc = 0);

// CRC-16/XMODEM of `length` bytes of 0xFF, as an erased flash range reads.
std::uint16_t crc16OfErased(std::uint64_t length);

// Table-driven reflected CRC-32 (polynomial 0xEDB88320) with the initial value 0x26536734
// and no final XOR.
std::uint32_t qbCrc32(std::span<const std::uint8_t> data);

}  // namespace Quorbel::Checksums
