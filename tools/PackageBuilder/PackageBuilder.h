#pragma once

#include "PackageDescription.h"

#include <cstdint>
#include <vector>

namespace Dravin::Tools::PackageBuilder {

// Makes a package file that the library loads: a key block "tail.bin" (for a package with key
// material), the authentication record, the triple layout's configuration, and the flash
// images, each with the scrambling and the CRCs the loader checks. The directory records the
// CRC of every entry's data; the authentication record states the CRCs of the flash images'
// data, one after the other.
class PackageBuilder {
public:
    // The smallest file the loader takes; shorter packages are padded with zeros.
    static constexpr std::size_t MinimumSize = 513;

    // Raises std::invalid_argument for a description that cannot make a valid package.
    static std::vector<std::uint8_t> build(const PackageDescription& description);
};

}  // namespace Dravin::Tools::PackageBuilder
