/*
 * Turns 32 bytes of key material into a 16-bit key, one bit per mirrored byte pair, and makes such
 * material from a text by running a keystream over zeroed bytes.
 */
#include "Checksums/FirmwareKey.h"

#include "Checksums/Crc.h"
#include "Checksums/Keystream.h"
#include "quorbel_product.h"

namespace Quorbel::Checksums {

std::uint16_t deriveFirmwareKey(std::span<const std::uint8_t, 32> material) {
    const auto& scheme = Product::KeyScheme;
    std::uint8_t sum = 0;
    for (int i = 0; i < 16; ++i) {
        sum = static_cast<std::uint8_t>(sum + material[i]);
    }
    std::uint8_t threshold = sum;
    // The sum wraps at 256. Strictly between the bounds it is the threshold itself: 0x80 stays
    // 0x80, while 0x10 gives 0x60 and 0xF0 gives 0xA0.
    if (sum <= scheme.lowerBound) {
        threshold = scheme.lowSideThreshold;
    } else if (sum >= scheme.upperBound) {
        threshold = scheme.highSideThreshold;
    }
    std::uint16_t key = 0;
    for (int i = 0; i < 16; ++i) {
        // Pairs run outwards from the middle: bit 0 compares bytes 15 and 16, bit 15 bytes 0 and
        // 31.
        if (static_cast<std::uint8_t>(material[15 - i] ^ material[16 + i]) < threshold) {
            key = static_cast<std::uint16_t>(key | (1u << i));
        }
    }
    return key;
}

std::array<std::uint8_t, 32> keyMaterialFromText(std::string_view text) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::array<std::uint8_t, 32> material{};
    // A keystream seeded by the text's CRC; the low bit set keeps the seed off 0.
    scrambleWithSeed(static_cast<std::uint16_t>(crc16(bytes) | 1), material);
    return material;
}

}  // namespace Quorbel::Checksums
