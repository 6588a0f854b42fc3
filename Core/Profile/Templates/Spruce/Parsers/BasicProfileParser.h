#pragma once

#include "Core/Profile/Models/BasicInfo.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/TriggerProfile.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Models/BasicModule.h"
#include "Core/Profile/Templates/Spruce/Models/TriggerKeyProfile.h"
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileSteps.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/MapKeyParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/MotionParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/StickParser.h"

#include <memory>

namespace Dravin::Profile::Templates::Spruce::Parsers {

// The base template's points of variation of the basic parser steps: the 480-byte image
// (BasicProfileInfo) with the sub-parsers of this namespace.
struct SpruceBasicProfile {
    using Image = BasicProfileInfo;
    using Trigger = Profile::Models::TriggerProfile;
    using Keys = SubParsers::MapKeyParser;
    using Sticks = SubParsers::StickParser;
    using Motions = SubParsers::MotionParser;
    static constexpr bool TriggersFirst = false;

    static Profile::Models::BasicInfo BasicToModel(const BasicProfileInfo& image);
    static std::shared_ptr<Models::BasicModule> BasicToImage(const Profile::Models::ProfileModel& model);
    static Profile::Models::TriggerProfile TriggerToModel(const Models::TriggerKeyProfile& block,
                                                          const BasicProfileInfo& image, bool isL2);
    static std::shared_ptr<Models::TriggerKeyProfile> TriggerToImage(const Profile::Models::TriggerProfile& trigger);
};

extern template class BasicProfileParserOf<SpruceBasicProfile>;

// Converts the 480-byte basic profile image (BasicProfileInfo) and the page's ProfileModel
// by the steps of BasicProfileParserOf.
class BasicProfileParser final : public BasicProfileParserOf<SpruceBasicProfile> {
public:
    BasicProfileParser() = default;
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers
