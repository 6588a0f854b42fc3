#pragma once

#include "Core/Profile/Models/MotionProfile.h"
#include "Core/Profile/Templates/Spruce/Models/SensorModule.h"

#include <cstdint>
#include <memory>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// One motion-sensor mapping (aiming or tilt).
//
// The axis byte and the page's orientation: bits 0 and 1 both set are orientation 2, bit 0
// alone 1, bit 1 alone 0, and a byte with neither reads as itself. Orientation 2, 0 and 1
// are written as 3, 2 and 1, anything else as 0; so a stored 0 is written back as 2, as
// stored profiles expect.
class MotionParser {
public:
    static Profile::Models::MotionProfile GetAppModel(const Models::SensorModule& module);
    // InvalidOperationException when deadzone, curve or advanceMap is missing.
    static std::shared_ptr<Models::SensorModule> GetDeviceModel(const Profile::Models::MotionProfile& motion);

    // The axis rule above, for every template's motion blocks.
    static std::int32_t OrientationOf(std::int32_t activateAxis);
    static std::int32_t ActivateAxisOf(std::int32_t orientation);
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
