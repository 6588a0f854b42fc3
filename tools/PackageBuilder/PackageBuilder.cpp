/*
 * Builds a package in memory from a description. The flash images are made first, because the
 * authentication record holds CRCs over them; then the items are collected in directory order, and
 * each one is given its offset, scrambled if needed, listed in the directory and appended. The
 * package header is written last, since it seals the directory CRC and the final length.
 */
#include "PackageBuilder.h"

#include "FlashImageBuilder.h"
#include "KeyMaterialSource.h"
#include "Package/PackageFormat.h"
#include "Package/ScrambledPiece.h"
#include "quorbel_product.h"

#include <stdexcept>
#include <string>

namespace Dravin::Tools::PackageBuilder {

namespace {

namespace F = Quorbel::Package::PackageFormat;
namespace D = F::DirectoryEntry;
namespace Q = Quorbel::Checksums;
using Quorbel::Package::Piece;

constexpr std::uint16_t Seed = Quorbel::Product::HeaderSeed;

// One directory entry and its data as stored.
struct Item {
    std::uint8_t type = 0;
    // For an item keyed by address, this lacks the address scrambling until build applies it in
    // place, as the offset is not known earlier.
    std::vector<std::uint8_t> data;
    // Authentication record and configuration: scrambled by address, keyed by where they lie.
    bool keyedByAddress = false;
    bool isTailBlock = false;
};

std::vector<std::uint8_t> tailBlock(const KeyMaterial& material) {
    namespace T = F::TailBlock;
    // The block is stored without address scrambling: the firmware key is derived from the
    // material in it, so it has to be readable without that key. Its CRC covers the material
    // alone.
    std::vector<std::uint8_t> block(T::Size, 0);
    std::copy(material.begin(), material.end(), T::KeyMaterial::in(block).begin());
    T::Crc::write(block, Q::crc16(material));
    T::Tag32::write(block, Quorbel::Product::TailTag32);
    T::Tag16::write(block, Quorbel::Product::TailTag16);
    return block;
}

// The record as copied from the package once its keyed region is descrambled: scrambled with
// its own seed, the seed itself in clear.
std::vector<std::uint8_t> authRecord(const PackageDescription& description,
                                     const std::vector<std::vector<std::uint8_t>>& images) {
    namespace A = F::AuthRecord;
    std::vector<std::uint8_t> record(A::Size, 0);
    std::copy(A::MagicValue.begin(), A::MagicValue.end(), A::Magic::in(record).begin());
    // The images are joined in description order, so swapping two of them changes both CRCs in the
    // record.
    std::vector<std::uint8_t> imageData;
    for (const auto& image : images) {
        imageData.insert(imageData.end(), image.begin(), image.end());
    }
    const std::string& pid = description.identity.pid;
    auto pidBytes = std::span(reinterpret_cast<const std::uint8_t*>(pid.data()), pid.size());
    auto seed = static_cast<std::uint16_t>(0xA5C3 ^ Q::crc16(pidBytes));
    A::Seed::write(record, seed);
    A::StoredCrc32::write(record, Q::qbCrc32(imageData));
    A::StoredCrc16::write(record, Q::crc16(imageData));
    A::Flags::write(record, description.layout == PackageLayout::Triple ? A::TripleLayoutFlag : 0);
    // The other fields are filled in before this CRC is taken. The scrambling that follows runs
    // over the whole record, including the seed's own bytes, which is why the seed is written a
    // second time afterwards.
    A::Crc::write(record, Q::crc16(A::CrcCovered::in(record)));
    Q::scrambleWithSeed(seed, record);
    A::Seed::write(record, seed);
    return record;
}

std::vector<std::uint8_t> configuration(bool tripleUboot) {
    namespace C = F::Configuration;
    std::string text = "[";
    text += C::Section;
    text += "]\n";
    text += C::TripleUbootKey;
    text += " = ";
    text += tripleUboot ? std::string(C::Enabled) : std::string("NO");
    text += " ; boot code kept in front of the base image\n";
    return {text.begin(), text.end()};
}

// `dataCrc` is passed in because item.data may already be scrambled by address at this point,
// while the CRC belongs to the form before that. The entry gets no CRC of its own; the directory
// CRC in the package header covers it.
Piece<80> directoryEntry(const Item& item, std::uint32_t offset, std::uint16_t dataCrc) {
    Piece<80> plain{};
    auto length = static_cast<std::uint32_t>(item.data.size());
    D::Type::write(plain, item.type);
    D::DataCrc::write(plain, dataCrc);
    D::DataOffset::write(plain, offset);
    D::DataLength::write(plain, length);
    D::CopyLength::write(plain, length);
    // The keyed region spans the whole data, from 0 to its length. For other items both fields
    // stay zero.
    if (item.keyedByAddress) {
        D::RegionStart::write(plain, 0);
        D::RegionLength::write(plain, length);
    }
    if (item.isTailBlock) {
        const auto& name = F::TailBlock::EntryName;
        std::copy(name.begin(), name.end(), D::Name::in(plain).begin());
    }
    Q::scrambleWithSeed(Seed, plain);
    return plain;
}

}  // namespace

std::vector<std::uint8_t> PackageBuilder::build(const PackageDescription& description) {
    if (description.images.empty()) {
        throw std::invalid_argument("cannot build the package: it has no flash image");
    }
    if (description.formatVersion > F::Header::MaxFormatVersion) {
        throw std::invalid_argument("cannot build the package: format version " +
                                    std::to_string(description.formatVersion) + " is above 4");
    }
    std::vector<std::vector<std::uint8_t>> images;
    // The image builder keeps a reference to the identity, so the description has to outlive it.
    FlashImageBuilder imageBuilder(description.layout, description.identity);
    for (const FlashImageDescription& image : description.images) {
        if (!D::isFlashImage(image.entryType)) {
            throw std::invalid_argument("cannot build the package: entry type " + std::to_string(image.entryType) +
                                        " is not a flash image");
        }
        images.push_back(imageBuilder.build(image));
    }

    std::vector<Item> items;
    if (description.identity.keyMaterial) {
        items.push_back(Item{D::TailBlockType, tailBlock(*description.identity.keyMaterial), false, true});
    }
    // This must come before the loop that moves the images into their items, as the record's CRCs
    // read the image bytes.
    items.push_back(Item{D::AuthRecordType, authRecord(description, images), true, false});
    if (description.layout == PackageLayout::Triple) {
        items.push_back(Item{D::ConfigurationType, configuration(description.tripleUboot), true, false});
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        items.push_back(Item{description.images[i].entryType, std::move(images[i]), false, false});
    }

    const std::uint16_t key = KeyMaterialSource::firmwareKeyOf(description.identity);
    // Room for header and directory is reserved up front, so file.size() is the true offset of the
    // next item's data. With a 64-byte header, 80-byte entries and four items, the first data
    // starts at 64 + 4 * 80 = 384.
    std::vector<std::uint8_t> file(F::Header::Size + items.size() * D::Size, 0);
    for (std::size_t k = 0; k < items.size(); ++k) {
        Item& item = items[k];
        auto offset = static_cast<std::uint32_t>(file.size());
        // Taken before the address scrambling, because the directory states the CRC of the
        // descrambled data.
        std::uint16_t dataCrc = Q::crc16(item.data);
        if (item.keyedByAddress) {
            // The keyed region starts at the copy's start and is keyed by the data offset.
            Q::scrambleByAddress(key, item.data, offset);
        }
        auto entry = directoryEntry(item, offset, dataCrc);
        std::copy(entry.begin(), entry.end(), file.begin() + static_cast<std::ptrdiff_t>(D::FirstOffset + k * D::Size));
        file.insert(file.end(), item.data.begin(), item.data.end());
    }
    // Padding comes before the header is filled in, so TotalLength includes it: a file of 500
    // bytes grows to 513 and states 513.
    if (file.size() < MinimumSize) {
        file.resize(MinimumSize, 0);
    }

    namespace P = F::Header;
    Piece<64> header{};
    // The directory CRC runs over the entries in their scrambled, stored form, so every entry has
    // to be in place by now.
    auto directory = std::span<const std::uint8_t>(file).subspan(D::FirstOffset, items.size() * D::Size);
    P::DirectoryCrc::write(header, Q::crc16(directory));
    P::TotalLength::write(header, static_cast<std::uint32_t>(file.size()));
    P::EntryCount::write(header, static_cast<std::uint16_t>(items.size()));
    P::FormatVersion::write(header, description.formatVersion);
    Quorbel::Package::sealPiece<P::Crc, P::CrcCovered>(header, Seed);
    std::copy(header.begin(), header.end(), file.begin());
    return file;
}

}  // namespace Dravin::Tools::PackageBuilder
