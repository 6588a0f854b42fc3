#pragma once

#include "Core/Profile/Templates/BirchProAir/BirchProAirRgbProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Parsers/IParser.h"

#include <memory>

namespace Dravin::Profile::Templates::BirchProAir::Parsers {

// Converts the 21-byte light image (BirchProAirRgbProfileInfo) and the page's
// BirchProAirLightProfileModel. Colours go RGB -> HSV to the page and HSV -> RGB back,
// through ColorUtil; the "Animation" colour is the animation's own, every other area's
// colour an entry of LED.Colors in the image's order. The stored speed runs the other way
// from the page's: page = 20 - min(stored, 20), stored = min(|page - 20|, 20).
class RgbProfileParser final : public Spruce::Parsers::IParser {
public:
    RgbProfileParser() = default;

    // The slot's light image last read, kept for the owner; the conversions do not need it.
    std::shared_ptr<BirchProAirRgbProfileInfo> OrginalProfile;

    // A BirchProAirLightProfileModel; "Wrong profile type" for any other image,
    // KeyNotFoundException for an image without the "Animation" colour.
    std::shared_ptr<Profile::Models::IProfileModel> ToProfileModel(const IDeviceProfile& profile) override;

    // A BirchProAirRgbProfileInfo built in memory with an entry per colour the model holds
    // (its Serialize refuses a missing area); "Wrong profile type" for any other model,
    // InvalidOperationException without LED, Animation or the animation's Color,
    // OverflowException for a colour whose channels do not fit 16 bits.
    std::shared_ptr<IDeviceProfile> ToDeviceProfile(const Profile::Models::IProfileModel& model) override;
};

}  // namespace Dravin::Profile::Templates::BirchProAir::Parsers
