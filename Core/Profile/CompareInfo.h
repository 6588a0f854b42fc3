#pragma once

#include <cstdint>
#include <vector>

namespace Dravin::Profile {

// The changed range of a profile image: the new image's bytes from Offset up to and
// including its last changed byte.
struct CompareInfo {
    std::int32_t Offset = 0;
    std::vector<std::uint8_t> Bytes;

    bool operator==(const CompareInfo&) const = default;
};

}  // namespace Dravin::Profile
