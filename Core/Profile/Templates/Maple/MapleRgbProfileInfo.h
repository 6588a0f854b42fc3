#pragma once

#include "Core/Profile/Templates/BirchProAir/AreaRgbProfileInfo.h"

namespace Dravin::Profile::Templates::Maple {

// The 21-byte light image at the start of the light slot. Maple controllers keep the base
// template's 511-byte light image there; this one places the Maple Commander's light offset.
using MapleRgbProfileInfo = BirchProAir::AreaRgbProfileInfo<0>;

}  // namespace Dravin::Profile::Templates::Maple
