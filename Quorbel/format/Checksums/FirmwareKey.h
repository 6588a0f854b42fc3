#pragma once

#include <cstdint>
#include <span>

namespace Quorbel::Checksums {

// The firmware key of a package, from the 32 bytes of key material in its "tail.bin" block:
// bit i is set when (b[15 - i] ^ b[16 + i]) is below a threshold chosen by the byte sum of
// b[0..15] (the product's key scheme).
std::uint16_t deriveFirmwareKey(std::span<const std::uint8_t, 32> material);

}  // namespace Quorbel::Checksums
