#pragma once

#include "Core/Profile/Templates/BirchPro/Models/AnimationModel.h"
#include "Core/Profile/Templates/BirchPro/Models/LightProfileModel.h"
#include "Core/Profile/Templates/BirchPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Parsers/IParser.h"

#include <memory>
#include <vector>

namespace Dravin::Profile::Templates::BirchPro::Parsers {

// Converts the 534-byte light image (RgbProfileInfo) and the page's LightProfileModel.
// Both directions hand over complete copies of exactly five animations, every absent part
// an empty one. On a save the single-colour brightness of every area stays as the
// controller last reported it, and the pedestal module falls back from the page's to the
// original's to the defaults, its reserve from the original's to the page's to zeros.
class RgbProfileParser final : public Spruce::Parsers::IParser {
public:
    RgbProfileParser() = default;

    // The slot's light image last read from the controller, or none; set by the owner just
    // before each ToDeviceProfile, which alone reads it.
    std::shared_ptr<RgbProfileInfo> OrginalProfile;

    // A LightProfileModel that shares nothing with the image; "Wrong profile type" for any
    // other image.
    std::shared_ptr<Profile::Models::IProfileModel> ToProfileModel(const IDeviceProfile& profile) override;

    // An RgbProfileInfo built in memory, the model left as it is; "Wrong profile type" for
    // any other model, FormatException for a page reserve of other than 5 bytes (an empty
    // one is none) and InvalidOperationException for such an original's, as either would
    // move the bytes after it.
    std::shared_ptr<IDeviceProfile> ToDeviceProfile(const Profile::Models::IProfileModel& model) override;

    // Copies of the first five animations, completed, then empty ones up to five.
    static std::vector<Models::AnimationModel> NormalizeAnimations(
        const std::vector<Models::AnimationModel>& animations);
    // A copy in which every absent colour, area and effect is an empty one and the ambient
    // area holds exactly eight colours.
    static Models::AnimationModel CloneAnimation(const Models::AnimationModel& source);
};

}  // namespace Dravin::Profile::Templates::BirchPro::Parsers
