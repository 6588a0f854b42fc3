#pragma once

#include "Core/Profile/Templates/BirchProAir/Models/TriggerProfile.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Models/TriggerKeyProfile.h"

#include <memory>

namespace Dravin::Profile::Templates::BirchProAir::Parsers::SubParsers {

// An analogue trigger: the base template's settings, and autoCalibration from the
// extension module's reserved bytes, which only the pair short travel on (1) with
// auto-calibration off (0) reads as false. The page cannot write that pair: a trigger
// saved without auto-calibration has both switches 0 and reads back with it.
class TriggerParser {
public:
    // IndexOutOfRangeException when the reserve holds fewer than five bytes.
    static Models::TriggerProfile GetAppModel(const Spruce::Models::TriggerKeyProfile& trigger,
                                              const Spruce::BasicProfileInfo& image, bool isL2);
    // The base template's block; autoCalibration lives in the basic settings.
    static std::shared_ptr<Spruce::Models::TriggerKeyProfile> GetDeviceModel(const Models::TriggerProfile& trigger);
};

}  // namespace Dravin::Profile::Templates::BirchProAir::Parsers::SubParsers
