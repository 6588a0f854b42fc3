#include "Checksums/FirmwareKey.h"

#include "quorbel_product.h"

namespace Quorbel::Checksums {

std::uint16_t deriveFirmwareKey(std::span<const std::uint8_t, 32> material) {
    const auto& scheme = Product::KeyScheme;
    std::uint8_t sum = 0;
    for (int i = 0; i < 16; ++i) {
        sum = static_cast<std::uint8_t>(sum + material[i]);
    }
    std::uint8_t threshold = sum;
    if (sum <= scheme.lowerBound) {
        threshold = scheme.lowSideThreshold;
    } else if (sum >= scheme.upperBound) {
        threshold = scheme.highSideThreshold;
    }
    std::uint16_t key = 0;
    for (int i = 0; i < 16; ++i) {
        if (static_cast<std::uint8_t>(material[15 - i] ^ material[16 + i]) < threshold) {
            key = static_cast<std::uint16_t>(key | (1u << i));
        }
    }
    return key;
}

}  // namespace Quorbel::Checksums
