/*
 * Turns a head kind or flash mode, together with a page size, into an index among a layout's image
 * sets. The same rows serve both sides, so images filed by head kind and page unit are found again
 * by flash mode and page size in bytes. Sizes in bytes are first turned into a page unit, which
 * leaves one place per layout that chooses between small and large pages. The functions keep no
 * state, and a value they do not know gives an empty optional.
 */
#include "Package/ImageSetTable.h"

#include "Package/PackageFormat.h"

#include <array>

namespace Quorbel::Package::ImageSetTable {

namespace {

namespace F = PackageFormat;

struct Row {
    std::uint16_t headKind;
    std::uint32_t flashMode;
    std::size_t smallPageSet;
    std::size_t largePageSet;
};

// Each row must keep its head kind and flash mode together, or images would be stored in one set
// and looked up in another. For example, forDevice with the Shifted mode and 4096 finds the second
// row and returns 3, the set that a Shifted head fills in a large-page image.
constexpr std::array<Row, 3> Rows{{
    {F::HeadKind::Plain, F::FlashMode::Plain, 0, 1},
    {F::HeadKind::Shifted, F::FlashMode::Shifted, 2, 3},
    {F::HeadKind::Offset, F::FlashMode::Offset, 4, 5},
}};

constexpr std::uint32_t SmallPageBytes = 256;
constexpr std::uint32_t LargePageBytes = 4096;

std::optional<std::size_t> pick(const Row& row, std::uint8_t pageUnit) {
    if (pageUnit == F::ImageHeader::SmallPages) {
        return row.smallPageSet;
    }
    if (pageUnit == F::ImageHeader::LargePages) {
        return row.largePageSet;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> pageUnitOf(std::uint32_t pageSize) {
    if (pageSize == SmallPageBytes) {
        return F::ImageHeader::SmallPages;
    }
    if (pageSize == LargePageBytes) {
        return F::ImageHeader::LargePages;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> forHeadKind(std::uint16_t kind, std::uint8_t pageUnit) {
    for (const Row& row : Rows) {
        if (row.headKind == kind) {
            return pick(row, pageUnit);
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> forDevice(std::uint32_t flashMode, std::uint32_t pageSize) {
    auto unit = pageUnitOf(pageSize);
    if (!unit) {
        return std::nullopt;
    }
    for (const Row& row : Rows) {
        if (row.flashMode == flashMode) {
            return pick(row, *unit);
        }
    }
    return std::nullopt;
}

// These indices count the triple layout's sets and are unrelated to the 0 and 1 in the table
// above.
std::optional<std::size_t> tripleForPageUnit(std::uint8_t pageUnit) {
    if (pageUnit == F::ImageHeader::SmallPages) {
        return 0;
    }
    if (pageUnit == F::ImageHeader::LargePages) {
        return 1;
    }
    return std::nullopt;
}

std::optional<std::size_t> tripleForDevice(std::uint32_t pageSize) {
    auto unit = pageUnitOf(pageSize);
    return unit ? tripleForPageUnit(*unit) : std::nullopt;
}

}  // namespace Quorbel::Package::ImageSetTable
