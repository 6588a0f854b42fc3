#pragma once

#include "Core/Architecture/Basic/CompareResult.h"

#include <cstdint>
#include <span>

namespace Dravin::Architecture::Basic {

class BytesCompare {
public:
    // The first and last index at which a and b differ. Arrays of different length, and
    // an empty a, give the whole range of a (0 and -1 when a is empty); equal arrays also
    // give the whole range, so callers compare for equality first.
    static CompareResult Diff(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
};

}  // namespace Dravin::Architecture::Basic
