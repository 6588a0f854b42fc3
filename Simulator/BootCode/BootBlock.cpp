/*
 * Seals and checks plain blocks on the simulator's side, using the same CRC function as the
 * library. Sealing fills the header around a payload already in place, and the check tests those
 * same fields, so a sealed block passes it until a covered byte changes. Scrambling is left to the
 * caller: both functions work on unscrambled bytes. Numbers are stored low byte first, whatever
 * the host's byte order.
 */
#include "Simulator/BootCode/BootBlock.h"

#include "Checksums/Crc.h"

#include <algorithm>

namespace Dravin::Simulator::BootCode::BootBlock {

namespace {
constexpr std::array<std::uint8_t, 4> Magic{'W', 'B', 'U', 'D'};

std::uint16_t headerCrcOf(const Block& block) {
    return Quorbel::Checksums::crc16(std::span<const std::uint8_t>(block).subspan(VersionOffset, 10));
}
}  // namespace

// The bytes 0x34 0x12 give 0x1234. The caller must make sure that offset + 1 lies inside the span,
// as indexing is not checked.
std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // Widened before shifting, since a top byte of 0x80 or more would otherwise be shifted into
    // the sign bit of an int.
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

void writeU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void writeU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        // 0x12345678 is stored as 78 56 34 12.
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

bool isWellFormed(const Block& plain) {
    if (!std::equal(Magic.begin(), Magic.end(), plain.begin() + MagicOffset)) {
        return false;
    }
    if (readU16(plain, HeaderCrcOffset) != headerCrcOf(plain) || readU16(plain, VersionOffset) != Version) {
        return false;
    }
    std::size_t payloadLength = readU16(plain, PayloadLengthOffset);
    // Must precede the subspan below, which does not check its range.
    if (PayloadOffset + payloadLength > Size) {
        return false;
    }
    auto payload = std::span<const std::uint8_t>(plain).subspan(PayloadOffset, payloadLength);
    return readU16(plain, PayloadCrcOffset) == Quorbel::Checksums::crc16(payload);
}

// The payload must be final and payloadLength must fit behind the header; neither is checked here.
void seal(Block& plain, std::uint16_t payloadLength, std::uint32_t stamp) {
    auto payload = std::span<const std::uint8_t>(plain).subspan(PayloadOffset, payloadLength);
    writeU16(plain, PayloadCrcOffset, Quorbel::Checksums::crc16(payload));
    writeU16(plain, PayloadLengthOffset, payloadLength);
    writeU16(plain, VersionOffset, Version);
    writeU32(plain, StampOffset, stamp);
    std::copy(Magic.begin(), Magic.end(), plain.begin() + MagicOffset);
    // Written last, because it sums header fields set above.
    writeU16(plain, HeaderCrcOffset, headerCrcOf(plain));
}

}  // namespace Dravin::Simulator::BootCode::BootBlock
