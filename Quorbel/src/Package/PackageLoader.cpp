/*
 * Takes a package file apart in a fixed order: header, directory, key block, then the entries in
 * directory order. Each step either fills part of the shared state or throws PackageRefused, which
 * load turns into the layout's refusal code. Entries with a keyed region depend on the firmware
 * key, while flash images go to FlashImageParser as views of the file. The firmwareLoaded flag is
 * raised last, so it tells whether the rest of the state can be used.
 */
#include "Package/PackageLoader.h"

#include "Basic/ByteRange.h"
#include "Checksums/Crc.h"
#include "Checksums/FirmwareKey.h"
#include "Checksums/Keystream.h"
#include "Package/FlashImageParser.h"
#include "Package/IsdConfigText.h"
#include "Package/PackageFormat.h"
#include "Package/PackageRefused.h"

#include <algorithm>
#include <string_view>

namespace Quorbel::Package {

namespace {

namespace F = PackageFormat;
namespace D = F::DirectoryEntry;

// The sizes must be equal, so a field longer than the text does not match on a common prefix. The
// cast keeps characters above 0x7F comparable where char is signed.
template <typename Range>
bool holdsText(const Range& field, std::string_view text) {
    return field.size() == text.size() &&
           std::equal(text.begin(), text.end(), field.begin(),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

}  // namespace

// Only PackageRefused becomes a return code; other exceptions pass through. After a refusal the
// state may be partly filled, with firmwareLoaded still false.
int PackageLoader::load(std::span<const std::uint8_t> file) {
    try {
        parsePackage(file);
        return 0;
    } catch (const PackageRefused&) {
        return state_.layout == PackageLayout::Single ? SingleLayoutRefusal : TripleLayoutRefusal;
    }
}

// The layout and the header seed are left alone, because parsing and the choice of refusal code
// read them. The image sets are emptied in place, so their number stays the same.
void PackageLoader::clearState() {
    state_.firmwareLoaded = false;
    state_.packageCrc16 = 0;
    state_.packageCrc32 = 0;
    state_.storedCrc16 = 0;
    state_.storedCrc32 = 0;
    state_.packageFlashMode = 0;
    state_.firmwareKey = 0;
    state_.tripleUboot = false;
    std::fill(state_.imageSets.begin(), state_.imageSets.end(), ImageSet{});
}

void PackageLoader::parsePackage(std::span<const std::uint8_t> file) {
    clearState();
    taken_ = 0;
    if (file.size() <= F::MaximumRefusedSize) {
        throw PackageRefused("file too short for a package");
    }
    std::vector<Entry> directory = readDirectory(file);
    // This must run before the loop: copyKeyedData uses the firmware key, and the key's entry may
    // stand anywhere in the directory.
    takeKeyBlock(file, directory);
    for (const Entry& entry : directory) {
        std::uint8_t type = D::Type::read(entry);
        if (type == D::AuthRecordType) {
            takeAuthRecord(file, entry);
        } else if (type == D::ConfigurationType && state_.layout == PackageLayout::Triple) {
            takeConfiguration(file, entry);
        } else if (D::isFlashImage(type)) {
            takeFlashImage(file, entry);
        }
    }
    // Both checksums cover the whole file as it was passed in, not the descrambled contents.
    state_.packageCrc16 = Checksums::crc16(file);
    state_.packageCrc32 = Checksums::qbCrc32(file);
    state_.firmwareLoaded = true;
}

std::vector<PackageLoader::Entry> PackageLoader::readDirectory(std::span<const std::uint8_t> file) const {
    namespace P = F::Header;
    auto header = descrambledPiece<P::Size>(file, state_.headerSeed);
    if (!crcHolds<P::Crc, P::CrcCovered>(header)) {
        throw PackageRefused("package header CRC does not match");
    }
    if (P::TotalLength::read(header) > file.size()) {
        throw PackageRefused("package header states a length beyond the file");
    }
    if (P::FormatVersion::read(header) > P::MaxFormatVersion) {
        throw PackageRefused("package format version is too new");
    }
    std::size_t count = P::EntryCount::read(header);
    // The product is formed in 64 bits so that a large entry count cannot wrap to a small length
    // and pass the bounds check.
    auto stored = Basic::subrange(file, D::FirstOffset, std::uint64_t{count} * D::Size);
    if (!stored) {
        throw PackageRefused("package directory runs past the end of the file");
    }
    // The directory CRC covers the stored, still scrambled bytes, so it is checked before any
    // entry is descrambled. Each entry is then descrambled on its own, starting again from the
    // same seed.
    if (Checksums::crc16(*stored) != P::DirectoryCrc::read(header)) {
        throw PackageRefused("package directory CRC does not match");
    }
    std::vector<Entry> directory;
    directory.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        directory.push_back(descrambledPiece<D::Size>(stored->subspan(k * D::Size), state_.headerSeed));
    }
    return directory;
}

void PackageLoader::takeKeyBlock(std::span<const std::uint8_t> file, const std::vector<Entry>& directory) {
    namespace T = F::TailBlock;
    // Type and name must both match, and the first such entry is used. A package without one is
    // not refused; the key then keeps the value clearState gave it.
    auto entry = std::find_if(directory.begin(), directory.end(), [](const Entry& e) {
        return D::Type::read(e) == D::TailBlockType && holdsText(D::Name::in(e), T::EntryName);
    });
    if (entry == directory.end()) {
        return;
    }
    auto block = Basic::subrange(file, D::DataOffset::read(*entry), T::Size);
    if (!block) {
        throw PackageRefused("tail.bin lies outside the file");
    }
    if (T::Tag32::read(*block) != Product::TailTag32 || T::Tag16::read(*block) != Product::TailTag16) {
        throw PackageRefused("tail.bin carries unknown tags");
    }
    auto material = T::KeyMaterial::in(*block);
    if (Checksums::crc16(material) != T::Crc::read(*block)) {
        throw PackageRefused("tail.bin CRC does not match");
    }
    state_.firmwareKey = Checksums::deriveFirmwareKey(material);
}

// Returns the CRC result instead of throwing because the callers differ: a bad authentication
// entry refuses the package, a bad configuration is ignored.
std::pair<std::vector<std::uint8_t>, bool> PackageLoader::copyKeyedData(std::span<const std::uint8_t> file,
                                                                        const Entry& entry) {
    std::uint32_t offset = D::DataOffset::read(entry);
    std::uint32_t length = D::DataLength::read(entry);
    std::uint32_t copyLength = D::CopyLength::read(entry);
    // This check also makes first(length) and the final resize valid. With a data length of 100
    // and a copy length of 128, a keyed region may cover bytes 96 to 127; the CRC then covers the
    // first 100 and the other 28 are dropped.
    if (copyLength < length) {
        throw PackageRefused("entry copy length is below its data length");
    }
    // Bounded by the file: the copy length comes from the file itself.
    auto stored = Basic::subrange(file, offset, copyLength);
    if (!stored) {
        throw PackageRefused("entry data lies outside the file");
    }
    charge(file, copyLength);
    std::vector<std::uint8_t> copy(stored->begin(), stored->end());
    // The region's start counts from the beginning of the copy, not of the file, and a length of 0
    // means nothing is keyed.
    if (std::uint32_t regionLength = D::RegionLength::read(entry); regionLength != 0) {
        auto region = Basic::subrange(std::span<std::uint8_t>(copy), D::RegionStart::read(entry), regionLength);
        if (!region) {
            throw PackageRefused("entry's keyed region lies outside its copy");
        }
        // Keyed by the entry's data offset, not by where the region starts.
        Checksums::scrambleByAddress(state_.firmwareKey, *region, offset);
    }
    // The CRC is over the descrambled data, so it has to follow the region step.
    bool crcHolds = Checksums::crc16(std::span<const std::uint8_t>(copy).first(length)) == D::DataCrc::read(entry);
    copy.resize(length);
    return {std::move(copy), crcHolds};
}

void PackageLoader::takeAuthRecord(std::span<const std::uint8_t> file, const Entry& entry) {
    namespace A = F::AuthRecord;
    auto [record, crcHolds] = copyKeyedData(file, entry);
    if (!crcHolds) {
        throw PackageRefused("authentication entry CRC does not match");
    }
    // The field reads below rely on this exact size.
    if (record.size() != A::Size) {
        throw PackageRefused("authentication record has the wrong length");
    }
    // The scrambling runs over the whole record, including the field that holds the seed, so the
    // seed is read first and written back afterwards.
    std::uint16_t seed = A::Seed::read(record);
    Checksums::scrambleWithSeed(seed, record);
    A::Seed::write(record, seed);
    if (!holdsText(A::Magic::in(record), A::MagicValue) ||
        A::Crc::read(record) != Checksums::crc16(A::CrcCovered::in(record))) {
        throw PackageRefused("authentication record is damaged");
    }
    if (state_.layout == PackageLayout::Triple && (A::Flags::read(record) & A::TripleLayoutFlag) == 0) {
        throw PackageRefused("authentication record is not marked for the triple layout");
    }
    // The stored checksums are taken only once every check has passed; a later authentication
    // entry would replace them.
    state_.storedCrc32 = A::StoredCrc32::read(record);
    state_.storedCrc16 = A::StoredCrc16::read(record);
}

void PackageLoader::takeConfiguration(std::span<const std::uint8_t> file, const Entry& entry) {
    namespace C = F::Configuration;
    auto [text, crcHolds] = copyKeyedData(file, entry);
    if (!crcHolds) {
        return;
    }
    auto pairs = IsdConfigText::parseIsdConfig(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), C::Section);
    auto value = pairs.find(C::TripleUbootKey);
    // The flag is only ever switched on here, so with several configuration entries one that
    // enables it is enough.
    if (value != pairs.end() && value->second == C::Enabled) {
        state_.tripleUboot = true;
    }
}

// Unlike the keyed entries, an image is neither copied nor descrambled here: its CRC is checked
// over the bytes as stored, and its data length is what gets charged.
void PackageLoader::takeFlashImage(std::span<const std::uint8_t> file, const Entry& entry) {
    auto image = Basic::subrange(file, D::DataOffset::read(entry), D::DataLength::read(entry));
    if (!image) {
        throw PackageRefused("flash image lies outside the file");
    }
    charge(file, image->size());
    // The directory records a CRC of every entry's data; an image that does not match it is
    // damaged and must never reach the flash.
    if (Checksums::crc16(*image) != D::DataCrc::read(entry)) {
        throw PackageRefused("flash image does not match its CRC");
    }
    FlashImageParser(state_).parse(*image);
}

// Callers charge an entry after its bounds check and before copying or checksumming it. In a file
// of 1000 bytes, entries of 600 and 500 bring the total to 1100 and the second is refused; a total
// of exactly 1000 passes.
void PackageLoader::charge(std::span<const std::uint8_t> file, std::uint64_t length) {
    taken_ += length;
    if (taken_ > file.size()) {
        throw PackageRefused("package entries overlap: their data adds up to more than the file");
    }
}

}  // namespace Quorbel::Package
