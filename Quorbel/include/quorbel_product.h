#pragma once

// Identifiers and scheme constants that the library, the controllers' boot code, the package
// tool and the application share. They make the upgrade protocol and the packages
// interoperate; they are not secrets and protect nothing (the block scrambling is an
// obfuscation fixed by the controllers). Never print them.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Quorbel::Product {

// The product line's SDK id: four ASCII characters read as a little-endian 32-bit value.
inline constexpr std::uint32_t SdkId = 0x4C425251;
// The same id in the form the application keeps it (eight hexadecimal digits).
inline constexpr std::string_view SdkIdText = "4C425251";

// The product line's tool id; it also seeds the connect command's scrambling.
inline constexpr std::uint16_t ToolId = 0x5A3C;
inline constexpr std::string_view ToolIdText = "5A3C";

// Seed of the keystream over package headers, directory entries, image headers, file entries
// and the controller's flash header.
inline constexpr std::uint16_t HeaderSeed = 0x6D2B;

// Fixed tags of a package's "tail.bin" block.
inline constexpr std::uint32_t TailTag32 = 0x4B544C51;
inline constexpr std::uint16_t TailTag16 = 0x0A5C;

// Firmware-key derivation: the byte sum of the first half picks the comparison threshold.
struct FirmwareKeyScheme {
    std::uint8_t lowerBound;
    std::uint8_t upperBound;
    std::uint8_t lowSideThreshold;   // used when the sum is at or below lowerBound
    std::uint8_t highSideThreshold;  // used when the sum is at or above upperBound
};
inline constexpr FirmwareKeyScheme KeyScheme{0x20, 0xE0, 0x60, 0xA0};

namespace Detail {
constexpr std::uint64_t parseHex(std::string_view text) {
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) {
            return ~std::uint64_t{0};
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}
}  // namespace Detail

static_assert(SdkIdText.size() == 8 && Detail::parseHex(SdkIdText) == SdkId);
static_assert(ToolIdText.size() == 4 && Detail::parseHex(ToolIdText) == ToolId);

}  // namespace Quorbel::Product
