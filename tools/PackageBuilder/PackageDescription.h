#pragma once

#include "Package/PackageLayout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Dravin::Tools::PackageBuilder {

using Quorbel::Package::PackageLayout;
using KeyMaterial = std::array<std::uint8_t, 32>;

// Whose firmware a package carries.
struct PackageIdentity {
    std::string pid;  // at most 16 characters
    std::string vid;  // at most 4 characters
    // The input of the firmware key, kept in the package's key block. None: a "_No_Key"
    // package, which has no key block, so its firmware key is 0.
    std::optional<KeyMaterial> keyMaterial;
};

// One flash image of a package: a head area (image header, file entries, "isd_config.ini" and
// boot code) up to the split point, then the application.
struct FlashImageDescription {
    std::uint8_t entryType = 0x00;  // 0x00 or 0x20 to 0x24
    std::uint8_t pageUnit = 0x10;   // 0x01: 256-byte pages, 0x10: 4096-byte pages
    // Single layout: 0, 1 or 16, which also picks the kind of the directory heads; the triple
    // layout takes 16.
    std::uint32_t flashMode = 0;
    std::uint32_t splitPoint = 0x1000;
    std::uint32_t imageHeaderWord = 0x00010002;  // must not be 0, which marks an empty set
    std::vector<std::uint8_t> bootCode;          // must fit the head area
    std::vector<std::uint8_t> application;
};

// What the builder puts in a package: its layout, whose firmware, the flash images and the
// format version.
struct PackageDescription {
    PackageLayout layout = PackageLayout::Single;
    PackageIdentity identity;
    std::vector<FlashImageDescription> images;
    // Triple layout: whether the configuration entry says TRIPLE_UBOOT = YES.
    bool tripleUboot = true;
    std::uint16_t formatVersion = 1;
};

}  // namespace Dravin::Tools::PackageBuilder
