#pragma once

#include <cstdint>

namespace Dravin::Profile::Templates::BirchProAir::Models {

// The automatic sleep setting of the family's controllers (reserved byte 0 of the basic
// image's extension module, the page's extend.autoSleep). Copied unchecked both ways.
enum class SleepTime : std::int32_t {
    NoSleep = 0,
    OneMin = 1,
    FiveMins = 2,
    TenMins = 3,
    TwentyMins = 4,
};

}  // namespace Dravin::Profile::Templates::BirchProAir::Models
