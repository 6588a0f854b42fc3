#pragma once

#include "Core/Profile/Models/BasicInfo.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/TriggerProfile.h"
#include "Core/Profile/Templates/CedarPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/Models/Modules.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/MotionParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/StickParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileSteps.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/MapKeyParser.h"

#include <memory>

namespace Dravin::Profile::Templates::CedarPro::Parsers {

// CedarPro's points of variation of the basic parser steps: the 588-byte image with its
// touch-pad keys, the 0..1000 sticks, motion sensors and triggers, the base template's key
// mappings, and its own basic settings.
struct CedarProBasicProfile {
    using Image = BasicProfileInfo;
    using Trigger = Profile::Models::TriggerProfile;
    using Keys = Spruce::Parsers::SubParsers::MapKeyParser;
    using Sticks = Level1000::Parsers::SubParsers::StickParser;
    using Motions = Level1000::Parsers::SubParsers::MotionParser;
    static constexpr bool TriggersFirst = false;

    static Profile::Models::BasicInfo BasicToModel(const BasicProfileInfo& image);
    static std::shared_ptr<Models::BasicModule> BasicToImage(const Profile::Models::ProfileModel& model);
    static Profile::Models::TriggerProfile TriggerToModel(const Models::TriggerKeyProfile& block,
                                                          const BasicProfileInfo& image, bool isL2);
    static std::shared_ptr<Models::TriggerKeyProfile> TriggerToImage(const Profile::Models::TriggerProfile& trigger);
};

}  // namespace Dravin::Profile::Templates::CedarPro::Parsers

namespace Dravin::Profile::Templates::Spruce::Parsers {
extern template class BasicProfileParserOf<CedarPro::Parsers::CedarProBasicProfile>;
}  // namespace Dravin::Profile::Templates::Spruce::Parsers

namespace Dravin::Profile::Templates::CedarPro::Parsers {

// Converts the CedarPro 588-byte basic image and the page's ProfileModel by the steps of
// BasicProfileParserOf.
class BasicProfileParser final : public Spruce::Parsers::BasicProfileParserOf<CedarProBasicProfile> {
public:
    BasicProfileParser() = default;
};

}  // namespace Dravin::Profile::Templates::CedarPro::Parsers
