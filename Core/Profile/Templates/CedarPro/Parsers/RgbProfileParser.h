#pragma once

#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/Templates/CedarPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/IDeviceProfile.h"
#include "Core/Profile/Templates/Spruce/Parsers/IParser.h"

#include <memory>

namespace Dravin::Profile::Templates::CedarPro::Parsers {

// Converts the CedarPro 635-byte light image and the page's LightProfileModel: the
// configuration index as LED.Mode, each animation through AnimationParser (so a save
// rebuilds its keyframes from the effect's preset), the audio-reactive switch, the
// pedestal wake-up and the wireless sleep time.
//
// The image's profile colour, user effect and reserved bytes are not shown to the page:
// a save takes them from OrginalProfile, which the owner sets to the slot's last image
// read from the controller just before each ToDeviceProfile. The pedestal brightness is
// written as off and 0, whatever the controller held.
class RgbProfileParser final : public Spruce::Parsers::IParser {
public:
    RgbProfileParser() = default;

    std::shared_ptr<RgbProfileInfo> OrginalProfile;

    // A LightProfileModel; "Wrong profile type" for any image but a CedarPro RgbProfileInfo,
    // InvalidOperationException when a module or an animation's first colour is missing.
    std::shared_ptr<Profile::Models::IProfileModel> ToProfileModel(const IDeviceProfile& profile) override;

    // An RgbProfileInfo built in memory, always of the slot's five animations. "Wrong
    // profile type" for any model but a LightProfileModel; FormatException naming the key
    // when LED or ExtendSettings is missing, the animations are not exactly five or one
    // has no colour, before anything is converted; InvalidOperationException without
    // OrginalProfile; AnimationParser's errors for a mode without a preset or a colour
    // ColorUtil refuses.
    std::shared_ptr<IDeviceProfile> ToDeviceProfile(const Profile::Models::IProfileModel& model) override;
};

}  // namespace Dravin::Profile::Templates::CedarPro::Parsers
