#pragma once

#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Parsers/IParser.h"

#include <memory>

namespace Dravin::Profile::Templates::Spruce::Parsers {

// Converts the 480-byte basic profile image (BasicProfileInfo) and the page's ProfileModel.
//
// To the model: BasicInfo; KeyProfiles "Up" ... "FR2" (each a SampleKeyProfile) then "L2"
// and "R2" (TriggerProfile); Sticks "Left", "Right"; Motion "Aim", "Tilt"; TouchKeyProfiles
// empty. The pedals and the wheel are not shown to the page.
//
// To the image: the same entries read back (typed records as they are, the page's JSON
// objects read as the record expected; "L2" and "R2" always through their JSON), other
// entries ignored, ProfileIndex left 0. The pedals and the wheel are those of
// OrginalProfile, which must be set: the owner sets it to the slot's last image read from
// the controller just before each ToDeviceProfile, with no wait in between, so two saves
// cannot interleave on it.
class BasicProfileParser final : public IParser {
public:
    BasicProfileParser() = default;

    std::shared_ptr<BasicProfileInfo> OrginalProfile;

    // A ProfileModel; "Wrong profile type" for any image but a BasicProfileInfo, and an
    // ArgumentException for two key profiles of one name.
    std::shared_ptr<Profile::Models::IProfileModel> ToProfileModel(const IDeviceProfile& profile) override;

    // A BasicProfileInfo built in memory; "Wrong profile type" for any model but a
    // ProfileModel, InvalidOperationException without OrginalProfile or with a missing
    // part, KeyNotFoundException naming a missing entry, FormatException for an entry
    // that does not read as its record.
    std::shared_ptr<IDeviceProfile> ToDeviceProfile(const Profile::Models::IProfileModel& model) override;
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers
