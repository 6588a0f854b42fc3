/*
 * Builds the three byte images to be written to one controller. WorkingImages::match picks an
 * image set by flash mode and page size, copies its images, decides by the mode which head image
 * goes to the lower and which to the upper flash area, and has adaptFlashHeader patch the flash
 * header in both.
 */
#include "Engine/WorkingImages.h"

#include "Package/ImageSetTable.h"
#include "Package/PackageFormat.h"
#include "Package/ScrambledPiece.h"

#include <stdexcept>

namespace Quorbel::Engine {

namespace {

namespace F = Package::PackageFormat;
namespace E = F::FileEntry;

// Where the flash header lies in a head image: file entry 3, behind the 0xFF prefix in flash mode 1.
constexpr std::size_t FlashHeaderOffset = 128;

// Points the flash header at `address`: its offset moves by as much as its address does.
void adaptFlashHeader(std::vector<std::uint8_t>& image, std::size_t offset, std::uint32_t address, std::uint16_t seed) {
    if (offset + E::Size > image.size()) {
        throw std::out_of_range("flash header lies beyond the end of the image");
    }
    auto at = image.begin() + static_cast<std::ptrdiff_t>(offset);
    auto header = Package::descrambledPiece<E::Size>(std::span<const std::uint8_t>(image).subspan(offset), seed);
    // The subtraction wraps modulo 2^32, so a lower address works too: from 0x5000 to 0x4000 the
    // difference is 0xFFFFF000, which takes a data offset of 0x8000 to 0x7000. The old address
    // must be read before it is overwritten.
    std::uint32_t difference = address - E::HeadAddress::read(header);
    E::DataOffset::write(header, E::DataOffset::read(header) + difference);
    E::HeadAddress::write(header, address);
    // Sealed after both writes, so that the CRC is taken over the new values.
    Package::sealPiece<E::Crc, E::CrcCovered>(header, seed);
    std::copy(header.begin(), header.end(), at);
}

}  // namespace

std::optional<WorkingImages> WorkingImages::match(const Package::FirmwareImageState& package,
                                                  const DeviceFlashInfo& device) {
    std::uint32_t mode = package.packageFlashMode;
    auto setIndex = Package::ImageSetTable::forDevice(mode, device.pageSize);
    if (!setIndex || package.imageSets[*setIndex].empty()) {
        return std::nullopt;
    }
    const Package::ImageSet& set = package.imageSets[*setIndex];
    bool shifted = mode == F::FlashMode::Shifted;

    WorkingImages images;
    images.baseImage = shifted ? set.shiftedHeadImage : set.headImage;
    images.upperImage = shifted ? set.headImage : set.shiftedHeadImage;
    images.slotImage = set.appImage;
    // The mode counts 4096-byte units: mode 16 moves the slot by 0x10000, mode 1 by 0x1000.
    images.slotAddress = set.slotAddress + mode * 4096;

    std::uint32_t target = device.appDirHead2Address;
    adaptFlashHeader(images.upperImage, FlashHeaderOffset, target - UpperAddress, package.headerSeed);
    std::size_t baseOffset = FlashHeaderOffset + (mode == F::FlashMode::Offset ? F::FlashMode::OffsetPrefixSize : 0);
    adaptFlashHeader(images.baseImage, baseOffset, target - mode * 4096, package.headerSeed);
    return images;
}

}  // namespace Quorbel::Engine
