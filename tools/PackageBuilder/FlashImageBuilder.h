#pragma once

#include "PackageDescription.h"

#include <cstdint>
#include <vector>

namespace Dravin::Tools::PackageBuilder {

// Lays out one flash image: the image header at 0 (its PID and VID readable as stored), file
// entries "isd_config.ini", "uboot.bin", "uboot_param.bin", "app_dir_head" (at 128, where the
// upgrade finds the flash header) and "app_dir_head2" (marked last), the configuration text
// and the boot code, erased bytes up to the split point, then the application.
class FlashImageBuilder {
public:
    // Offsets inside the head area.
    static constexpr std::uint32_t EntryCount = 5;
    static constexpr std::uint32_t ConfigOffset = 32 * (EntryCount + 1);
    static constexpr std::uint32_t BootParamSize = 16;
    // The base image written at 0 must stay below the upper area at 0x10000, also where
    // 4096 bytes are put in front of it.
    static constexpr std::uint32_t MaxSplitPoint = 0x10000 - 0x1000;

    FlashImageBuilder(PackageLayout layout, const PackageIdentity& identity) : layout_(layout), identity_(identity) {}

    // Raises std::invalid_argument for a description that cannot make a valid image.
    std::vector<std::uint8_t> build(const FlashImageDescription& description) const;

    // The kind of directory head a flash mode stands for.
    static std::uint16_t headKindOf(PackageLayout layout, std::uint32_t flashMode);

private:
    PackageLayout layout_;
    const PackageIdentity& identity_;
};

}  // namespace Dravin::Tools::PackageBuilder
