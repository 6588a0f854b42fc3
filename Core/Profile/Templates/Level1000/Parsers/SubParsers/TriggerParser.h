#pragma once

#include "Core/Profile/Models/TriggerProfile.h"
#include "Core/Profile/Templates/Level1000/Models/Blocks.h"

#include <memory>

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

// An analogue trigger or pedal of the 0..1000 set: the base template's key mapping and
// hair trigger, the 0..1000 dead zone and the three-point trigger curve.
class TriggerParser {
public:
    static Profile::Models::TriggerProfile GetAppModel(const Models::TriggerKeyProfile& profile);
    // InvalidOperationException when key, deadzone, hairTrigger or curve is missing.
    static std::shared_ptr<Models::TriggerKeyProfile> GetDeviceModel(const Profile::Models::TriggerProfile& trigger);
};

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
