/*
 * Edits a finished package in place, in one byte buffer that keeps its size. A piece is
 * descrambled into a copy, handed to the caller's edit, scrambled again and written back. Renewing
 * CRCs then runs outwards: resealDataCrc changes the directory entry, which leads to
 * resealDirectory, which changes the package header and seals it. Entry positions and data offsets
 * are read from the package on each call, so an earlier edit of the directory affects later calls.
 */
#include "PackageEditor.h"

#include "Checksums/FirmwareKey.h"
#include "Package/PackageFormat.h"
#include "Package/ScrambledPiece.h"
#include "quorbel_product.h"

#include <stdexcept>

namespace Dravin::Tools::PackageBuilder {

namespace {

namespace F = Quorbel::Package::PackageFormat;
namespace D = F::DirectoryEntry;
namespace Q = Quorbel::Checksums;

constexpr std::uint16_t Seed = Quorbel::Product::HeaderSeed;

// Gives a descrambled copy, so changes to it do not reach the package. `stored` may be longer than
// the piece, as where the whole package is passed to read its header.
template <std::size_t Size>
Quorbel::Package::Piece<Size> plainOf(std::span<const std::uint8_t> stored) {
    return Quorbel::Package::descrambledPiece<Size>(stored, Seed);
}

}  // namespace

PackageEditor::PackageEditor(std::vector<std::uint8_t> package) : bytes_(std::move(package)) {}

std::span<std::uint8_t> PackageEditor::entryBytes(std::size_t entry) {
    return std::span(bytes_).subspan(D::FirstOffset + entry * D::Size, D::Size);
}

// The span points into bytes_, so edits through it change the package directly. Where it lies
// comes from the directory entry, which must therefore still hold a usable offset and length.
std::span<std::uint8_t> PackageEditor::dataOf(std::size_t entry) {
    auto plain = plainOf<D::Size>(entryBytes(entry));
    return std::span(bytes_).subspan(D::DataOffset::read(plain), D::DataLength::read(plain));
}

void PackageEditor::editScrambled(std::span<std::uint8_t> stored, const Edit& edit, bool resealOwnCrc) {
    std::vector<std::uint8_t> plain(stored.begin(), stored.end());
    // The same call scrambles and descrambles, so it runs once before the edit and once after it.
    Q::scrambleWithSeed(Seed, plain);
    edit(plain);
    if (resealOwnCrc) {
        // Every scrambled piece with a CRC of its own keeps it in its first two bytes.
        auto crc = Q::crc16(std::span<const std::uint8_t>(plain).subspan(2));
        // Stored low byte first: a CRC of 0x1234 becomes 34 12. It overwrites whatever the edit
        // put in these two bytes.
        plain[0] = static_cast<std::uint8_t>(crc);
        plain[1] = static_cast<std::uint8_t>(crc >> 8);
    }
    Q::scrambleWithSeed(Seed, plain);
    std::copy(plain.begin(), plain.end(), stored.begin());
}

PackageEditor& PackageEditor::header(const Edit& edit, Crc crc) {
    editScrambled(std::span(bytes_).first(F::Header::Size), edit, crc == Crc::Reseal);
    return *this;
}

PackageEditor& PackageEditor::directoryEntry(std::size_t entry, const Edit& edit, Crc crc) {
    // Directory entries carry no CRC of their own, hence the false; `crc` decides about the
    // directory CRC instead.
    editScrambled(entryBytes(entry), edit, false);
    if (crc == Crc::Reseal) {
        resealDirectory();
    }
    return *this;
}

PackageEditor& PackageEditor::entryData(std::size_t entry, const Edit& edit, Crc crc) {
    edit(dataOf(entry));
    return crc == Crc::Reseal ? resealDataCrc(entry) : *this;
}

PackageEditor& PackageEditor::imageHeader(std::size_t entry, const Edit& edit, Crc crc) {
    editScrambled(dataOf(entry).first(F::ImageHeader::Size), edit, crc == Crc::Reseal);
    // `crc` governs only the image header's own CRC. The data CRC is renewed in both cases, so
    // Keep leaves just the inner mismatch.
    return resealDataCrc(entry);
}

PackageEditor& PackageEditor::fileEntry(std::size_t entry, std::size_t index, const Edit& edit, Crc crc) {
    editScrambled(dataOf(entry).subspan(F::FileEntry::offsetOf(index), F::FileEntry::Size), edit, crc == Crc::Reseal);
    return resealDataCrc(entry);
}

PackageEditor& PackageEditor::resealDataCrc(std::size_t entry) {
    auto plain = plainOf<D::Size>(entryBytes(entry));
    std::uint8_t type = D::Type::read(plain);
    std::uint32_t offset = D::DataOffset::read(plain);
    std::vector<std::uint8_t> copy;
    // These two types are stored scrambled by address, but their CRC belongs to the descrambled
    // data. The work is done on a copy so that the stored bytes stay scrambled, with the same key
    // and data offset as when the package was built.
    if (type == D::AuthRecordType || type == D::ConfigurationType) {
        auto stored = std::span<const std::uint8_t>(bytes_).subspan(offset, D::CopyLength::read(plain));
        copy.assign(stored.begin(), stored.end());
        auto region = std::span(copy).subspan(D::RegionStart::read(plain), D::RegionLength::read(plain));
        Q::scrambleByAddress(firmwareKey(), region, offset);
        copy.resize(D::DataLength::read(plain));
    } else {
        auto data = dataOf(entry);
        copy.assign(data.begin(), data.end());
    }
    return directoryEntry(entry, [&](std::span<std::uint8_t> e) { D::DataCrc::write(e, Q::crc16(copy)); });
}

void PackageEditor::resealDirectory() {
    auto count = F::Header::EntryCount::read(plainOf<F::Header::Size>(bytes_));
    // Runs over the stored bytes, so the changed entry must already be scrambled and written back.
    auto directory = std::span<const std::uint8_t>(bytes_).subspan(D::FirstOffset, count * D::Size);
    std::uint16_t crc = Q::crc16(directory);
    header([crc](std::span<std::uint8_t> h) { F::Header::DirectoryCrc::write(h, crc); });
}

std::size_t PackageEditor::find(std::uint8_t type, std::size_t nth) const {
    auto count = F::Header::EntryCount::read(plainOf<F::Header::Size>(bytes_));
    for (std::size_t k = 0; k < count; ++k) {
        auto entry = plainOf<D::Size>(std::span(bytes_).subspan(D::FirstOffset + k * D::Size));
        // `nth` counts down only on entries of the right type. With nth = 1 the first match lowers
        // it to 0 and the second one is returned.
        if (D::Type::read(entry) == type && nth-- == 0) {
            return k;
        }
    }
    throw std::out_of_range("the package has no such directory entry");
}

std::uint16_t PackageEditor::firmwareKey() const {
    namespace T = F::TailBlock;
    std::size_t entry = 0;
    try {
        entry = find(D::TailBlockType);
    } catch (const std::out_of_range&) {
        // Without a key block the key is 0, the same value the package was built with.
        return 0;
    }
    auto plain = plainOf<D::Size>(std::span(bytes_).subspan(D::FirstOffset + entry * D::Size));
    // The material is read as stored and the key derived anew each time, so an edit of the key
    // block changes the result.
    auto block = std::span<const std::uint8_t>(bytes_).subspan(D::DataOffset::read(plain), T::Size);
    return Q::deriveFirmwareKey(T::KeyMaterial::in(block));
}

}  // namespace Dravin::Tools::PackageBuilder
