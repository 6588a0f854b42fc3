/*
 * XORs data with a shift-register keystream, either as one run or in chunks that each restart it
 * from a seed made of key and address.
 */
#include "Checksums/Keystream.h"

#include <algorithm>
#include <cstddef>

namespace Quorbel::Checksums {

void scrambleWithSeed(std::uint16_t seed, std::span<std::uint8_t> data) {
    std::uint16_t state = seed;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i > 0) {
            bool carry = (state & 0x8000u) != 0;
            state = static_cast<std::uint16_t>((state << 1) ^ (carry ? 0x1021u : 0u));
        }
        data[i] ^= static_cast<std::uint8_t>(state & 0xFFu);
    }
}

void scrambleByAddress(std::uint16_t key, std::span<std::uint8_t> data, std::uint32_t address) {
    constexpr std::size_t chunkSize = 32;
    for (std::size_t offset = 0; offset < data.size(); offset += chunkSize) {
        auto chunkAddress = static_cast<std::uint32_t>(address + offset);
        // With key 0x1234 and address 0x40, the second chunk lies at 0x60 and takes the seed
        // 0x1234 ^ 0x18 = 0x122C.
        auto seed = static_cast<std::uint16_t>(key ^ (chunkAddress >> 2));
        scrambleWithSeed(seed, data.subspan(offset, std::min(chunkSize, data.size() - offset)));
    }
}

}  // namespace Quorbel::Checksums
