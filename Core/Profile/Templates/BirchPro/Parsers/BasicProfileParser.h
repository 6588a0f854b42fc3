#pragma once

#include "Core/Profile/Models/BasicInfo.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/TriggerProfile.h"
#include "Core/Profile/Templates/BirchPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/MotionParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/StickParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileSteps.h"

#include <memory>

namespace Dravin::Profile::Templates::BirchPro::Parsers {

// The BirchPro points of variation of the basic parser steps: the 518-byte image, the
// base template's buttons, the 0..1000 triggers, sticks and motion sensors, and the
// template's own basic settings.
struct BirchProBasicProfile : Spruce::Parsers::SpruceBasicProfile {
    using Image = BasicProfileInfo;
    using Sticks = Level1000::Parsers::SubParsers::StickParser;
    using Motions = Level1000::Parsers::SubParsers::MotionParser;

    static Profile::Models::BasicInfo BasicToModel(const BasicProfileInfo& image);
    static std::shared_ptr<Models::BasicModule> BasicToImage(const Profile::Models::ProfileModel& model);
    static Profile::Models::TriggerProfile TriggerToModel(const Models::TriggerKeyProfile& block,
                                                          const BasicProfileInfo& image, bool isL2);
    static std::shared_ptr<Models::TriggerKeyProfile> TriggerToImage(const Profile::Models::TriggerProfile& trigger);
};

}  // namespace Dravin::Profile::Templates::BirchPro::Parsers

namespace Dravin::Profile::Templates::Spruce::Parsers {
extern template class BasicProfileParserOf<BirchPro::Parsers::BirchProBasicProfile>;
}  // namespace Dravin::Profile::Templates::Spruce::Parsers

namespace Dravin::Profile::Templates::BirchPro::Parsers {

// Converts the 518-byte basic image (BasicProfileInfo) and the page's ProfileModel by the
// steps of BasicProfileParserOf. The pedals and the wheel come from OrginalProfile; a save
// clears the triggers' short-travel and auto-calibration switches and the sensor mode.
class BasicProfileParser final : public Spruce::Parsers::BasicProfileParserOf<BirchProBasicProfile> {
public:
    BasicProfileParser() = default;
};

}  // namespace Dravin::Profile::Templates::BirchPro::Parsers
