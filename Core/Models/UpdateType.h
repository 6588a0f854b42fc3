#pragma once

#include <cstdint>

namespace Dravin::Models {

// The layout of a firmware package, handed to the firmware-upgrade library; the page
// sees the number.
enum class UpdateType : std::int32_t {
    SingleUBoot = 0,
    TripleUBoot = 1,
};

}  // namespace Dravin::Models
