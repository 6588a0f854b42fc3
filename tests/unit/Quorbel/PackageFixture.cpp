/*
 * Builds small packages with known content and loads them as a host would. The patterns make boot
 * code and application recognisable, and flashImageOf rebuilds from the same description the image
 * that a loaded package is compared with.
 */
#include "PackageFixture.h"

namespace Quorbel::Testing {

std::vector<std::uint8_t> pattern(std::size_t length, std::uint8_t seed) {
    std::vector<std::uint8_t> data(length);
    for (std::size_t i = 0; i < length; ++i) {
        // 29 * 512 is a multiple of 256, so without i >> 9 each 512-byte block would repeat the
        // one before.
        data[i] = static_cast<std::uint8_t>(seed + i * 29 + (i >> 9));
    }
    return data;
}

PB::PackageDescription packageDescription(PB::PackageLayout layout, ImageOptions options, bool withKey) {
    PB::PackageDescription description;
    description.layout = layout;
    description.identity.pid = TestPid;
    description.identity.vid = TestVid;
    if (withKey) {
        description.identity.keyMaterial = PB::KeyMaterialSource::fromText(TestPid);
    }
    PB::FlashImageDescription image;
    image.pageUnit = options.pageUnit;
    image.flashMode = layout == PB::PackageLayout::Triple ? 16 : options.flashMode;
    image.splitPoint = options.splitPoint;
    image.bootCode = pattern(0x200, 0x5B);
    image.application = pattern(options.applicationSize, 0x11);
    description.images.push_back(image);
    return description;
}

std::vector<std::uint8_t> flashImageOf(const PB::PackageDescription& description, std::size_t index) {
    return PB::FlashImageBuilder(description.layout, description.identity).build(description.images.at(index));
}

int loadPackage(PB::PackageLayout layout, const std::vector<std::uint8_t>& package) {
    // The flag comes first: it decides which layout's state and rules the load uses.
    QB_setDualUbootEnabled(layout == PB::PackageLayout::Triple ? 1 : 0);
    return QB_loadFirmwareData(package.data(), static_cast<std::uint32_t>(package.size()));
}

}  // namespace Quorbel::Testing
