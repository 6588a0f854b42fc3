#pragma once

#include "Core/Profile/Models/TriggerProfile.h"
#include "Core/Profile/Templates/Spruce/Models/TriggerKeyProfile.h"

#include <memory>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// An analogue trigger or pedal: its key mapping, dead zone, hair trigger and curve.
class TriggerParser {
public:
    static Profile::Models::TriggerProfile GetAppModel(const Models::TriggerKeyProfile& profile);
    // InvalidOperationException when key, deadzone, hairTrigger or curve is missing.
    static std::shared_ptr<Models::TriggerKeyProfile> GetDeviceModel(const Profile::Models::TriggerProfile& trigger);
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
