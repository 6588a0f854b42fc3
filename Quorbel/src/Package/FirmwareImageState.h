#pragma once

#include "quorbel_product.h"

#include <cstdint>

namespace Quorbel::Package {

// What the library holds of the package loaded for one layout.
struct FirmwareImageState {
    // True only after a complete, successful load.
    bool firmwareLoaded = false;
    std::uint16_t headerSeed = Product::HeaderSeed;
    // Sent with the device-information command; all bits set until a package is loaded.
    std::uint16_t firmwareKey = 0xFFFF;
};

}  // namespace Quorbel::Package
