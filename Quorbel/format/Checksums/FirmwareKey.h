#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Quorbel::Checksums {

// The firmware key of a package, from the 32 bytes of key material in its "tail.bin" block:
// bit i is set when (b[15 - i] ^ b[16 + i]) is below a threshold chosen by the byte sum of
// b[0..15] (the product's key scheme).
std::uint16_t deriveFirmwareKey(std::span<const std::uint8_t, 32> material);

// Key material made from a text (by convention a package's PID), as the package tool puts it
// in the packages it makes: different texts give unrelated material. The simulated controllers
// take the keys of their packages from it too.
std::array<std::uint8_t, 32> keyMaterialFromText(std::string_view text);

}  // namespace Quorbel::Checksums
