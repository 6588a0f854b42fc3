/*
 * Computes both checksums from lookup tables built at compile time. The CRC-16 advances a nibble
 * at a time through 16 entries, the CRC-32 a byte at a time through 256. A blank range of a listed
 * length takes its CRC-16 from stored results, and other lengths run the same byte step as real
 * data.
 */
#include "Checksums/Crc.h"

#include <array>

namespace Quorbel::Checksums {

namespace {

constexpr std::array<std::uint16_t, 16> makeNibbleTable() {
    std::array<std::uint16_t, 16> table{};
    for (unsigned i = 0; i < table.size(); ++i) {
        // i times 0x1021, carry-less.
        std::uint16_t value = 0;
        for (unsigned bit = 0; bit < 4; ++bit) {
            // Each set bit of i adds its own shifted copy of the polynomial, so entry 3 is 0x1021
            // ^ 0x2042 = 0x3063.
            if (i & (1u << bit)) {
                value ^= static_cast<std::uint16_t>(0x1021u << bit);
            }
        }
        table[i] = value;
    }
    return table;
}

constexpr auto NibbleTable = makeNibbleTable();
static_assert(NibbleTable[15] == 0xF1EF);

constexpr std::uint16_t updateNibble(std::uint16_t crc, unsigned nibble) {
    // The four bits shifted out at the top, XORed with the input, pick the entry, so nibble must
    // be below 16. From crc 0, the byte 0xFF gives 0xF1EF after its high nibble and 0x1EF0 after
    // its low one.
    return static_cast<std::uint16_t>((crc << 4) ^ NibbleTable[(crc >> 12) ^ nibble]);
}

constexpr std::uint16_t updateByte(std::uint16_t crc, std::uint8_t byte) {
    crc = updateNibble(crc, byte >> 4);
    return updateNibble(crc, byte & 0x0Fu);
}

constexpr std::array<std::uint32_t, 256> makeCrc32Table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) {
            // Index 128 reaches bit 0 only after seven shifts, so its entry is the polynomial
            // itself.
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        }
        table[i] = value;
    }
    return table;
}

constexpr auto Crc32Table = makeCrc32Table();
constexpr std::uint32_t Crc32Initial = 0x26536734;

struct ErasedCrc {
    std::uint64_t length;
    std::uint16_t crc;
};

// The region sizes a blank check meets, so that checking a large region costs nothing.
constexpr std::array<ErasedCrc, 14> ErasedTable{{
    {512, 0x7FA1},
    {1024, 0xC084},
    {4096, 0xE03E},
    {16384, 0xF1EF},
    {32768, 0x1EF0},
    {65536, 0x1D0F},
    {std::uint64_t{1} << 19, 0x0041},
    {std::uint64_t{1} << 20, 0x84B4},
    {std::uint64_t{1} << 21, 0x278E},
    {std::uint64_t{1} << 22, 0xEDA9},
    {std::uint64_t{1} << 23, 0x1AC7},
    {std::uint64_t{1} << 24, 0x7FA1},
    {std::uint64_t{1} << 25, 0xC084},
    {std::uint64_t{1} << 26, 0xF653},
}};

}  // namespace

std::uint16_t crc16(std::span<const std::uint8_t> data, std::uint16_t crc) {
    for (std::uint8_t byte : data) {
        crc = updateByte(crc, byte);
    }
    return crc;
}

std::uint16_t crc16OfErased(std::uint64_t length) {
    for (const ErasedCrc& entry : ErasedTable) {
        if (entry.length == length) {
            return entry.crc;
        }
    }
    // A length not in the table costs one step per byte; length 0 gives 0.
    std::uint16_t crc = 0;
    for (std::uint64_t i = 0; i < length; ++i) {
        crc = updateByte(crc, 0xFF);
    }
    return crc;
}

std::uint32_t qbCrc32(std::span<const std::uint8_t> data) {
    std::uint32_t crc = Crc32Initial;
    for (std::uint8_t byte : data) {
        crc = (crc >> 8) ^ Crc32Table[(crc ^ byte) & 0xFFu];
    }
    return crc;
}

}  // namespace Quorbel::Checksums
