/*
 * Checks a flash image description, then assembles the image in one buffer: an erased head area
 * that receives header, file entries, configuration text and boot code, with the application
 * behind it. The offsets are worked out first, because the size check, the file entries and the
 * final copies all rely on them. Header and file entries start as small plain pieces and are
 * sealed under one shared seed before they are copied in. Bad input raises std::invalid_argument
 * before the buffer is allocated.
 */
#include "FlashImageBuilder.h"

#include "Package/PackageFormat.h"
#include "Package/ScrambledPiece.h"
#include "quorbel_product.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Dravin::Tools::PackageBuilder {

namespace {

namespace F = Quorbel::Package::PackageFormat;
namespace E = F::FileEntry;
namespace H = F::ImageHeader;
using Quorbel::Package::Piece;

constexpr std::uint16_t Seed = Quorbel::Product::HeaderSeed;

// Puts `text`, padded with erased bytes, into a plain piece so that it reads as text once the
// piece is scrambled: the loader takes these fields from the stored bytes.
template <std::size_t Size>
void putStoredText(Piece<Size>& plain, std::size_t offset, std::size_t width, std::string_view text) {
    // Scrambling an all-zero piece yields the keystream itself, so the XOR below cancels the
    // scrambling that sealing applies later. This works only while both use the same seed. Text
    // longer than `width` is cut off.
    Piece<Size> keystream{};
    Quorbel::Checksums::scrambleWithSeed(Seed, keystream);
    for (std::size_t i = 0; i < width; ++i) {
        auto byte = i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{0xFF};
        plain[offset + i] = static_cast<std::uint8_t>(byte ^ keystream[offset + i]);
    }
}

struct FileEntryFields {
    std::string_view name;
    std::uint16_t kind;
    std::uint32_t offset;
    std::uint32_t length;
    std::uint16_t flags;
    bool last;
};

Piece<32> fileEntry(const FileEntryFields& fields) {
    Piece<32> plain{};
    E::Kind::write(plain, fields.kind);
    E::DataOffset::write(plain, fields.offset);
    E::DataLength::write(plain, fields.length);
    E::Flags::write(plain, fields.flags);
    E::Last::write(plain, fields.last ? 1 : 0);
    // The name must fit E::Name; the bytes after it stay zero from the piece's initialisation.
    // Fields go in before sealing, because the CRC is taken over the plain bytes.
    std::copy(fields.name.begin(), fields.name.end(), E::Name::in(plain).begin());
    Quorbel::Package::sealPiece<E::Crc, E::CrcCovered>(plain, Seed);
    return plain;
}

std::vector<std::uint8_t> isdConfig(std::uint32_t flashMode) {
    std::string text = "[ISD]\r\nBOOT_";
    text += F::IsdConfig::FlashModeKey;
    text += '=';
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The mode is stored as four raw bytes, lowest first, not as digits: 16 becomes 10 00 00 00 in
    // hex.
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(flashMode >> (8 * i)));
    }
    bytes.push_back('\r');
    bytes.push_back('\n');
    return bytes;
}

void require(bool condition, const std::string& what) {
    if (!condition) {
        throw std::invalid_argument("cannot build the flash image: " + what);
    }
}

}  // namespace

std::uint16_t FlashImageBuilder::headKindOf(PackageLayout layout, std::uint32_t flashMode) {
    // The triple layout has one kind whatever the flash mode, so an unknown mode raises an error
    // here only for the single layout.
    if (layout == PackageLayout::Triple) {
        return F::HeadKind::Triple;
    }
    switch (flashMode) {
    case F::FlashMode::Plain:
        return F::HeadKind::Plain;
    case F::FlashMode::Offset:
        return F::HeadKind::Offset;
    case F::FlashMode::Shifted:
        return F::HeadKind::Shifted;
    default:
        throw std::invalid_argument("cannot build the flash image: flash mode " + std::to_string(flashMode) +
                                    " is not 0, 1 or 16");
    }
}

std::vector<std::uint8_t> FlashImageBuilder::build(const FlashImageDescription& description) const {
    require(description.pageUnit == H::SmallPages || description.pageUnit == H::LargePages,
            "the page unit is not 0x01 or 0x10");
    require(layout_ == PackageLayout::Single || description.flashMode == F::FlashMode::Shifted,
            "a triple-layout image needs flash mode 16");
    require(description.imageHeaderWord != 0, "an image header word of 0 marks an empty image set");
    require(identity_.pid.size() <= H::Pid::size && identity_.vid.size() <= H::Vid::size,
            "the PID takes at most 16 and the VID at most 4 characters");
    const std::uint16_t kind = headKindOf(layout_, description.flashMode);

    const auto config = isdConfig(description.flashMode);
    const auto bootOffset = static_cast<std::uint32_t>(ConfigOffset + config.size());
    const auto paramOffset = static_cast<std::uint32_t>(bootOffset + description.bootCode.size());
    // The boot parameters sit directly behind the boot code. If the configuration took 30 bytes
    // and the boot code 0x400, the boot code would start at 222 and the parameters at 1246, so the
    // split point would have to be at least 1262. Passing this check also means that the header
    // and the file entries fit.
    require(paramOffset + BootParamSize <= description.splitPoint, "the head area does not hold the boot code");
    require(description.splitPoint <= MaxSplitPoint, "the split point lies beyond 0xF000");

    // Exactly splitPoint erased bytes come first, so the appended application begins at the split
    // point. Whatever the head area leaves unused stays 0xFF.
    std::vector<std::uint8_t> image(description.splitPoint, 0xFF);
    image.insert(image.end(), description.application.begin(), description.application.end());

    Piece<32> header{};
    putStoredText(header, H::Vid::offset, H::Vid::size, identity_.vid);
    putStoredText(header, H::Pid::offset, H::Pid::size, identity_.pid);
    H::Word::write(header, description.imageHeaderWord);
    H::Format::write(header, H::FormatValue);
    H::PageUnit::write(header, description.pageUnit);
    Quorbel::Package::sealPiece<H::Crc, H::CrcCovered>(header, Seed);
    std::copy(header.begin(), header.end(), image.begin());

    // The position in this table decides where an entry is stored, so app_dir_head must stay
    // fourth to land at 128. A change in the number of entries also moves ConfigOffset, and the
    // last mark must stay on the final entry.
    const std::array<FileEntryFields, EntryCount> entries{{
        {E::IsdConfigName, 0, ConfigOffset, static_cast<std::uint32_t>(config.size()), 0, false},
        {"uboot.bin", 0, bootOffset, static_cast<std::uint32_t>(description.bootCode.size()), 0, false},
        {"uboot_param.bin", 0, paramOffset, BootParamSize, 0, false},
        {E::AppDirHeadName, kind, description.splitPoint, description.splitPoint, E::MayBeHeadFlag, false},
        {E::AppDirHead2Name, kind, description.splitPoint, description.splitPoint, E::MayBeHeadFlag, true},
    }};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto entry = fileEntry(entries[i]);
        std::copy(entry.begin(), entry.end(), image.begin() + static_cast<std::ptrdiff_t>(E::offsetOf(i)));
    }
    std::copy(config.begin(), config.end(), image.begin() + ConfigOffset);
    std::copy(description.bootCode.begin(), description.bootCode.end(), image.begin() + bootOffset);
    std::fill_n(image.begin() + paramOffset, BootParamSize, std::uint8_t{0});
    return image;
}

}  // namespace Dravin::Tools::PackageBuilder
