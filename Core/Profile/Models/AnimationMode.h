#pragma once

#include <cstdint>

namespace Dravin::Profile::Templates::CedarPro::Models {

// The effect of one light animation; the page sees the number. The first five values are
// also those of the light image's effect byte.
enum class AnimationMode : std::int32_t {
    Colorful = 0,
    Rainbow = 1,
    Breath = 2,
    StaticColor = 3,
    Off = 4,
    Unknow = -1,
};

}  // namespace Dravin::Profile::Templates::CedarPro::Models
