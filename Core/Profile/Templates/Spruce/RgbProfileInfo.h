#pragma once

#include "Core/Profile/Templates/Spruce/KeyframeRgbProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Models/LightProfile.h"

#include <utility>

namespace Dravin::Profile::Templates::Spruce {

// The 511-byte image of the light slot. It has no parser: the image itself goes to the
// page as JSON and comes back from it, so its JSON form (member names, declared order) is
// part of the page contract. A light profile from the page is read with FromPageJson.
class RgbProfileInfo final : public KeyframeRgbProfileInfo<RgbProfileInfo, Models::LightProfile::ANIMATION_COUNT> {
public:
    RgbProfileInfo() = default;
    RgbProfileInfo(Bytes data, bool parse) : KeyframeRgbProfileInfo(std::move(data)) {
        if (parse) Parse();
    }
};
static_assert(RgbProfileInfo::GetPacketLength() == 511);

}  // namespace Dravin::Profile::Templates::Spruce
