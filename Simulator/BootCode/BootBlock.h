#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Dravin::Simulator::BootCode {

// The controller's reading of the upgrade protocol's 512-byte block: a 16-byte header
// ("WBUD", header CRC over bytes 6 to 15, version 1, payload CRC, payload length, stamp), then
// the command code or reply type at 16 and the fields from 20. Little-endian throughout.
namespace BootBlock {

inline constexpr std::size_t Size = 512;
using Block = std::array<std::uint8_t, Size>;

inline constexpr std::size_t MagicOffset = 0;
inline constexpr std::size_t HeaderCrcOffset = 4;
inline constexpr std::size_t VersionOffset = 6;
inline constexpr std::size_t PayloadCrcOffset = 8;
inline constexpr std::size_t PayloadLengthOffset = 10;
inline constexpr std::size_t StampOffset = 12;
inline constexpr std::size_t PayloadOffset = 16;
inline constexpr std::size_t CommandOffset = 16;
inline constexpr std::size_t ReplyTypeOffset = 16;
inline constexpr std::size_t FirstArgumentOffset = 20;
inline constexpr std::size_t SecondArgumentOffset = 24;

inline constexpr std::uint16_t Version = 1;

enum Command : std::uint8_t {
    Connect = 0xC0,
    DeviceInfo = 0xC1,
    UpgradeResult = 0xC2,
    Erase = 0xC3,
    Write = 0xC4,
    ReadCrc = 0xC5,
    Reset = 0xCA,
    FlashWindow = 0xCB,
};

std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset);
void writeU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);
void writeU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value);

// Whether a descrambled block is well formed: magic, header CRC, version, payload length
// within the block and payload CRC.
bool isWellFormed(const Block& plain);

// Completes a block whose payload is in place: payload CRC, version, stamp, magic, header CRC.
void seal(Block& plain, std::uint16_t payloadLength, std::uint32_t stamp);

}  // namespace BootBlock

}  // namespace Dravin::Simulator::BootCode
