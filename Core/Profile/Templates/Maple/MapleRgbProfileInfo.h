#pragma once

#include "Core/Profile/Templates/BirchProAir/AreaRgbProfileInfo.h"

#include <utility>

namespace Dravin::Profile::Templates::Maple {

// The 21-byte light image at the start of the light slot. Maple controllers keep the base
// template's 511-byte light image there; this one places the Maple Commander's light offset.
class MapleRgbProfileInfo final : public BirchProAir::AreaRgbProfileInfo<MapleRgbProfileInfo, 0> {
public:
    MapleRgbProfileInfo() = default;
    MapleRgbProfileInfo(Bytes data, bool parse) : AreaRgbProfileInfo(std::move(data)) {
        if (parse) Parse();
    }
};

}  // namespace Dravin::Profile::Templates::Maple
