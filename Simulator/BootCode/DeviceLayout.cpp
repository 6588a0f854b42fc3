/*
 * Builds the 256-byte flash description for the device-information reply: a 32-byte header, then
 * seven 32-byte directory slots. Each piece is filled in plain form, given a CRC and scrambled
 * separately, so each can be descrambled and checked alone.
 */
#include "Simulator/BootCode/DeviceLayout.h"

#include "Checksums/Crc.h"
#include "Checksums/Keystream.h"
#include "Simulator/BootCode/BootBlock.h"

#include <algorithm>
#include <span>

namespace Dravin::Simulator::BootCode {

namespace {

using Piece = std::array<std::uint8_t, 32>;

// The CRC covers bytes 2 to 31 and must be in place before scrambling, which hides it too.
void sealPiece(Piece& plain, std::uint16_t seed) {
    BootBlock::writeU16(plain, 0, Quorbel::Checksums::crc16(std::span<const std::uint8_t>(plain).subspan(2)));
    Quorbel::Checksums::scrambleWithSeed(seed, plain);
}

// Places `text`, padded with 0xFF, so that it reads as text once the piece is scrambled.
void putStoredText(Piece& plain, const Piece& keystream, std::size_t offset, std::size_t size,
                   const std::string& text) {
    for (std::size_t i = 0; i < size; ++i) {
        auto byte = i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{0xFF};
        plain[offset + i] = static_cast<std::uint8_t>(byte ^ keystream[offset + i]);
    }
}

}  // namespace

std::array<std::uint8_t, DeviceLayout::StoredInfoSize> DeviceLayout::storedInfo(std::uint16_t headerSeed) const {
    std::array<std::uint8_t, StoredInfoSize> info{};

    Piece keystream{};
    // Scrambling zeros yields the bare keystream. Text XORed with it beforehand comes out
    // readable, as the second XOR cancels the first.
    Quorbel::Checksums::scrambleWithSeed(headerSeed, keystream);
    Piece header{};
    putStoredText(header, keystream, 4, 4, vid);
    header[12] = 2;
    // Counted in units of 256 bytes: 4096 is stored as 16.
    header[13] = static_cast<std::uint8_t>(pageSize / 256);
    putStoredText(header, keystream, 16, 16, pid);
    sealPiece(header, headerSeed);
    std::copy(header.begin(), header.end(), info.begin());

    // Unused slots are sealed as well, so their CRCs hold; entries beyond the seventh are left
    // out.
    for (std::size_t i = 0; i < MaxEntries; ++i) {
        Piece entry{};
        if (i < directory.size()) {
            BootBlock::writeU16(entry, 2, directory[i].kind);
            BootBlock::writeU32(entry, 8, directory[i].address);
            std::copy_n(directory[i].name.begin(), std::min<std::size_t>(directory[i].name.size(), 15),
                        entry.begin() + 16);
        }
        sealPiece(entry, headerSeed);
        std::copy(entry.begin(), entry.end(), info.begin() + static_cast<std::ptrdiff_t>(32 * (i + 1)));
    }
    return info;
}

}  // namespace Dravin::Simulator::BootCode
