#pragma once

#include <cstdint>

namespace Dravin::Architecture::Basic {

// The span of two byte images that differs; both indexes inclusive.
struct CompareResult {
    std::int32_t StartDiffIndex = 0;
    std::int32_t EndDiffIndex = 0;

    bool operator==(const CompareResult&) const = default;
};

}  // namespace Dravin::Architecture::Basic
