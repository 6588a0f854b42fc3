#pragma once

#include "Core/Profile/Templates/CedarPro/Models/LightProfile.h"
#include "Core/Profile/Templates/Spruce/KeyframeRgbProfileInfo.h"

#include <utility>

namespace Dravin::Profile::Templates::CedarPro {

// The 635-byte image of the light slot. Unlike Spruce's it does not go to the page
// itself: the light parser shows it as a LightProfileModel, read from the page with
// Models::PageLightProfile.
class RgbProfileInfo final
    : public Spruce::KeyframeRgbProfileInfo<RgbProfileInfo, Models::LightProfile::ANIMATION_COUNT> {
public:
    RgbProfileInfo() = default;
    RgbProfileInfo(Bytes data, bool parse) : KeyframeRgbProfileInfo(std::move(data)) {
        if (parse) Parse();
    }
};
static_assert(RgbProfileInfo::GetPacketLength() == 635);

}  // namespace Dravin::Profile::Templates::CedarPro
