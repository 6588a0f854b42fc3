#pragma once

#include "Core/Profile/Models/MotionProfile.h"
#include "Core/Profile/Templates/Level1000/Models/Blocks.h"

#include <memory>

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

// One motion-sensor mapping (aiming or tilt) of the 0..1000 set: the base template's
// activation rules (its axis byte and orientation), the 0..1000 dead zone, the
// five-point curve and the motion mapping with its stick sensitivity.
class MotionParser {
public:
    static Profile::Models::MotionProfile GetAppModel(const Models::SensorModule& module);
    // InvalidOperationException when deadzone, curve or advanceMap is missing.
    static std::shared_ptr<Models::SensorModule> GetDeviceModel(const Profile::Models::MotionProfile& motion);
};

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
