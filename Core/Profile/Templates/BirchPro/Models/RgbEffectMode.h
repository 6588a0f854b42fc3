#pragma once

#include <cstdint>

namespace Dravin::Profile::Templates::BirchPro::Models {

// The effect of one light area; the page sees the number. A byte without a member is kept
// as read.
enum class RgbEffectMode : std::int32_t {
    Off = 0,
    StaticColor = 1,
    Breathing = 2,
    Phantom = 3,
    Rainbow = 4,
    Radar = 5,
};

}  // namespace Dravin::Profile::Templates::BirchPro::Models
