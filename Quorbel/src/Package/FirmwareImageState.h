#pragma once

#include "Package/ImageSet.h"
#include "Package/PackageLayout.h"
#include "quorbel_product.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quorbel::Package {

// What the library holds of the package loaded for one layout.
struct FirmwareImageState {
    static constexpr std::size_t SingleLayoutSets = 6;
    static constexpr std::size_t TripleLayoutSets = 2;

    explicit FirmwareImageState(PackageLayout layout)
        : layout(layout), imageSets(layout == PackageLayout::Single ? SingleLayoutSets : TripleLayoutSets) {}

    const PackageLayout layout;
    // True only after a complete, successful load.
    bool firmwareLoaded = false;
    const std::uint16_t headerSeed = Product::HeaderSeed;
    // Sent with the device-information command; all bits set until a package is loaded, 0 for a
    // package without a key block.
    std::uint16_t firmwareKey = 0xFFFF;
    // Of the whole file.
    std::uint16_t packageCrc16 = 0;
    std::uint32_t packageCrc32 = 0;
    // As the authentication record states them.
    std::uint16_t storedCrc16 = 0;
    std::uint32_t storedCrc32 = 0;
    // The texts of the last flash image looked at, each with a terminating 0.
    std::array<char, 17> packagePid{};
    std::array<char, 5> packageVid{};
    std::uint32_t packageFlashMode = 0;
    std::vector<ImageSet> imageSets;
    // Triple layout: the base image starts with a copy of the head image's first 4096 bytes.
    bool tripleUboot = false;
};

}  // namespace Quorbel::Package
