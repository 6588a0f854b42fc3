#include "Package/HeadEntryRewrite.h"

#include "Package/PackageFormat.h"

#include <array>

namespace Quorbel::Package {

namespace {

namespace F = PackageFormat;
namespace K = F::HeadKind;

struct Row {
    HeadEntryRewrite::Head head;
    std::uint16_t oldKind;
    std::uint16_t smallPageKind;
    std::int32_t smallPageDelta;
    std::uint16_t largePageKind;
    std::int32_t largePageDelta;
};

using H = HeadEntryRewrite::Head;

// Two rows break the pattern of the others and are kept as controllers expect them: the second
// head of kind 0xFF00 on 4096-byte pages moves down, not up, and the second head of kind 0x00FF
// becomes 0xFFFF, not 0x0FFF.
constexpr std::array<Row, 6> Rows{{
    {H::AppDirHead, K::Plain, K::Shifted, -0x10000, K::Shifted, -0x10000},
    {H::AppDirHead, K::Shifted, K::Plain, +0x10000, K::Plain, +0x10000},
    {H::AppDirHead, K::Offset, K::Triple, -0xF000, K::Triple, -0xF000},
    {H::AppDirHead2, K::Plain, K::Shifted, -0x10000, K::Shifted, -0x10000},
    {H::AppDirHead2, K::Shifted, K::Plain, +0x10000, K::Plain, -0x10000},
    {H::AppDirHead2, K::Offset, K::Plain, -0xF000, K::Plain, -0xF000},
}};

}  // namespace

std::optional<HeadEntryRewrite> HeadEntryRewrite::lookup(Head head, std::uint16_t oldKind, std::uint8_t pageUnit) {
    for (const Row& row : Rows) {
        if (row.head != head || row.oldKind != oldKind) {
            continue;
        }
        if (pageUnit == F::ImageHeader::SmallPages) {
            return HeadEntryRewrite(row.smallPageKind, row.smallPageDelta);
        }
        if (pageUnit == F::ImageHeader::LargePages) {
            return HeadEntryRewrite(row.largePageKind, row.largePageDelta);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

Piece<32> HeadEntryRewrite::apply(Piece<32> plain, std::uint16_t seed) const {
    namespace E = F::FileEntry;
    auto shift = [this](std::uint32_t value) {
        return static_cast<std::uint32_t>(value + static_cast<std::uint32_t>(delta_));
    };
    E::Kind::write(plain, newKind_);
    E::DataOffset::write(plain, shift(E::DataOffset::read(plain)));
    E::HeadAddress::write(plain, shift(E::HeadAddress::read(plain)));
    sealPiece<E::Crc, E::CrcCovered>(plain, seed);
    return plain;
}

}  // namespace Quorbel::Package
