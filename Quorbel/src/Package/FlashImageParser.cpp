/*
 * Reads one flash image and files its parts in state_. FlashImageParser::parse checks the header,
 * then walks the file entries in order, descrambling each and checking its CRC before use. The
 * configuration entry yields the flash mode, and directory head entries split the image into a
 * head part and an application part, by takeHead or takeHeadTriple depending on the layout.
 * Refusal is by PackageRefused, and nothing is rolled back: what was stored before the throw stays
 * in state_.
 */
#include "Package/FlashImageParser.h"

#include "Basic/ByteRange.h"
#include "Basic/ErasedText.h"
#include "Package/HeadEntryRewrite.h"
#include "Package/ImageSetTable.h"
#include "Package/PackageFormat.h"
#include "Package/PackageRefused.h"

#include <algorithm>
#include <cstring>

namespace Quorbel::Package {

namespace {

namespace F = PackageFormat;
namespace E = F::FileEntry;
namespace H = F::ImageHeader;

// The NUL-terminated name of a file entry, at most its 16 bytes.
std::string_view nameOf(const Piece<32>& entry) {
    // The view points into the caller's entry and must not outlive it. strnlen stops at the
    // field's end, as a name of full length has no terminator.
    auto field = E::Name::in(entry);
    const char* text = reinterpret_cast<const char*>(field.data());
    return std::string_view(text, strnlen(text, field.size()));
}

bool isHeadKind(std::uint16_t kind) {
    return kind == F::HeadKind::Plain || kind == F::HeadKind::Shifted || kind == F::HeadKind::Offset;
}

std::vector<std::uint8_t> copyOf(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

void FlashImageParser::parse(std::span<const std::uint8_t> image) {
    if (image.size() < H::Size) {
        throw PackageRefused("flash image shorter than its header");
    }
    // The texts come from the stored bytes, before anything is checked.
    copyTexts(image);

    auto header = descrambledPiece<H::Size>(image, state_.headerSeed);
    if (!crcHolds<H::Crc, H::CrcCovered>(header)) {
        throw PackageRefused("flash image header CRC does not match");
    }
    if (H::Format::read(header) != H::FormatValue) {
        throw PackageRefused("flash image header has an unknown format");
    }
    // The empty last member starts headSeen afresh for each image, so heads found in an earlier
    // image do not count in this one.
    Walk walk{image, H::PageUnit::read(header), H::Word::read(header), {}};

    // Every entry takes 32 more bytes of the image, so the walk ends inside it.
    for (std::size_t index = 0;; ++index) {
        auto stored = Basic::subrange(image, E::offsetOf(index), E::Size);
        if (!stored) {
            throw PackageRefused("file entries run past the end of the flash image");
        }
        auto entry = descrambledPiece<E::Size>(*stored, state_.headerSeed);
        if (!crcHolds<E::Crc, E::CrcCovered>(entry)) {
            throw PackageRefused("file entry CRC does not match");
        }
        std::string_view name = nameOf(entry);
        bool mayBeHead = (E::Flags::read(entry) & E::MayBeHeadFlag) != 0;
        if (name == E::IsdConfigName) {
            takeIsdConfig(walk, entry);
        } else if (mayBeHead && (name == E::AppDirHeadName || name == E::AppDirHead2Name)) {
            if (state_.layout == PackageLayout::Single) {
                takeHead(walk, index, entry, name);
            } else if (!takeHeadTriple(walk, index, entry, name)) {
                // A head of a kind other than Triple ends the whole walk without an error; later
                // entries are not looked at.
                return;
            }
        }
        if (E::Last::read(entry) != 0) {
            return;
        }
    }
}

// Runs before the CRC check, so even a refused image of sufficient length replaces the texts. Only
// the field itself is passed to clearErasedTail, which leaves the terminating 0 behind it alone.
void FlashImageParser::copyTexts(std::span<const std::uint8_t> image) {
    auto pid = H::Pid::in(image);
    auto vid = H::Vid::in(image);
    std::copy(pid.begin(), pid.end(), state_.packagePid.begin());
    state_.packagePid[pid.size()] = '\0';
    std::copy(vid.begin(), vid.end(), state_.packageVid.begin());
    state_.packageVid[vid.size()] = '\0';
    Basic::clearErasedTail(std::span(state_.packagePid).first(pid.size()));
    Basic::clearErasedTail(std::span(state_.packageVid).first(vid.size()));
}

void FlashImageParser::takeIsdConfig(const Walk& walk, const Piece<32>& entry) {
    namespace C = F::IsdConfig;
    auto text = Basic::subrange(walk.image, E::DataOffset::read(entry), E::DataLength::read(entry));
    if (!text) {
        throw PackageRefused("isd_config.ini lies outside the flash image");
    }
    // find_end returns the last occurrence, so when the key appears more than once the final one
    // counts. Without the key, the mode already in state_ stays.
    auto found = std::find_end(text->begin(), text->end(), C::FlashModeKey.begin(), C::FlashModeKey.end());
    if (found == text->end()) {
        return;
    }
    auto at = static_cast<std::size_t>(found - text->begin());
    // The value's offset counts from the start of the key, not from its end. The bounds check is
    // against the configuration text, so a value cut off by its end is refused even if the image
    // goes on.
    auto value = Basic::subrange(*text, at + C::FlashModeValueOffset, C::FlashModeValueSize);
    if (!value) {
        throw PackageRefused("isd_config.ini ends before its flash mode");
    }
    std::uint32_t mode = Basic::Field<std::uint32_t, 0>::read(*value);
    if (state_.layout == PackageLayout::Triple && mode != F::FlashMode::Shifted) {
        throw PackageRefused("isd_config.ini of a triple-layout package names a flash mode other than 16");
    }
    state_.packageFlashMode = mode;
}

// The split must lie behind the entry that names it: for entry 3 at offset 128 it is at least 160.
// takeHead relies on this when it writes the rewritten entry back into the head copy. A split
// equal to the image size is allowed and gives an empty application image.
std::uint32_t FlashImageParser::splitPointOf(const Walk& walk, std::size_t index, const Piece<32>& entry) const {
    std::uint32_t split = E::HeadAddress::read(entry);
    if (split < E::offsetOf(index) + E::Size || split > walk.image.size()) {
        throw PackageRefused("directory head splits the flash image outside its bounds");
    }
    return split;
}

void FlashImageParser::takeHead(Walk& walk, std::size_t index, const Piece<32>& entry, std::string_view name) {
    std::uint16_t kind = E::Kind::read(entry);
    if (!isHeadKind(kind)) {
        // A head of another kind is skipped rather than refused, and the walk goes on.
        return;
    }
    auto setIndex = ImageSetTable::forHeadKind(kind, walk.pageUnit);
    if (!setIndex) {
        throw PackageRefused("flash image header has an unknown page unit");
    }
    ImageSet& set = state_.imageSets[*setIndex];
    bool first = name == E::AppDirHeadName;
    // Head and kind together select the rewrite, so the two directory heads of one image can be
    // changed differently.
    auto rewrite = HeadEntryRewrite::lookup(
        first ? HeadEntryRewrite::Head::AppDirHead : HeadEntryRewrite::Head::AppDirHead2, kind, walk.pageUnit);
    const std::size_t at = E::offsetOf(index);

    if (first) {
        std::uint32_t split = splitPointOf(walk, index, entry);
        auto head = walk.image.first(split);
        set.headImage.clear();
        if (kind == F::HeadKind::Offset) {
            // Only headImage gets the 0xFF prefix. shiftedHeadImage starts at the image's first
            // byte, so entry offsets apply to it unchanged.
            set.headImage.assign(F::FlashMode::OffsetPrefixSize, 0xFF);
        }
        set.headImage.insert(set.headImage.end(), head.begin(), head.end());
        set.shiftedHeadImage = copyOf(head);
        set.appImage = copyOf(walk.image.subspan(split));
        set.imageHeaderWord = walk.headerWord;
        set.slotAddress = split;
        walk.headSeen[*setIndex] = true;
    } else if (!walk.headSeen[*setIndex]) {
        // The second head patches the copy made for the first. Without this check it could alter a
        // set left by an earlier image.
        throw PackageRefused("app_dir_head2 comes before its app_dir_head");
    } else if (at + E::Size > set.shiftedHeadImage.size()) {
        // The second entry may stand behind the split point, where the head copy has no bytes to
        // overwrite.
        throw PackageRefused("app_dir_head2 lies beyond the head image");
    }
    auto rewritten = rewrite.value().apply(entry, state_.headerSeed);
    // Just these 32 bytes differ from the stored head; headImage keeps the entry as it came.
    std::copy(rewritten.begin(), rewritten.end(), set.shiftedHeadImage.begin() + static_cast<std::ptrdiff_t>(at));
}

// Returns false to stop the walk and true to go on. The kind is tested before the name, so both
// head names can stop it, but only app_dir_head fills the set; a second head of the right kind
// passes without effect. No entry is rewritten here, and shiftedHeadImage is not touched.
bool FlashImageParser::takeHeadTriple(const Walk& walk, std::size_t index, const Piece<32>& entry,
                                      std::string_view name) {
    if (E::Kind::read(entry) != F::HeadKind::Triple) {
        return false;
    }
    auto setIndex = ImageSetTable::tripleForPageUnit(walk.pageUnit);
    if (!setIndex) {
        throw PackageRefused("flash image header has an unknown page unit");
    }
    if (name == E::AppDirHeadName) {
        std::uint32_t split = splitPointOf(walk, index, entry);
        ImageSet& set = state_.imageSets[*setIndex];
        set.headImage = copyOf(walk.image.first(split));
        set.appImage = copyOf(walk.image.subspan(split));
        set.imageHeaderWord = walk.headerWord;
        set.slotAddress = split;
    }
    return true;
}

}  // namespace Quorbel::Package
