#pragma once

#include "Package/ScrambledPiece.h"

#include <cstdint>
#include <optional>

namespace Quorbel::Package {

// How the single layout rewrites a directory head for the shifted copy of its head image: a
// new kind, and a delta added to the entry's offset and address.
class HeadEntryRewrite {
public:
    enum class Head { AppDirHead, AppDirHead2 };

    // None for a kind or page unit outside the table.
    static std::optional<HeadEntryRewrite> lookup(Head head, std::uint16_t oldKind, std::uint8_t pageUnit);

    // The rewritten entry from its plain bytes, sealed and scrambled with `seed`.
    Piece<32> apply(Piece<32> plain, std::uint16_t seed) const;

private:
    HeadEntryRewrite(std::uint16_t newKind, std::int32_t delta) : newKind_(newKind), delta_(delta) {}

    std::uint16_t newKind_;
    std::int32_t delta_;
};

}  // namespace Quorbel::Package
