#pragma once

#include "Core/Profile/Models/BasicInfo.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Templates/BirchProAir/Models/TriggerProfile.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Models/BasicModule.h"

#include <memory>

namespace Dravin::Profile::Templates::BirchProAir::Parsers::SubParsers {

// The basic settings of the family, as the base template's except for the extension
// module: its reserved bytes carry the sleep time (0), the triggers' short-travel (1 L2,
// 2 R2) and auto-calibration (3 L2, 4 R2) switches, zeros, and the animation index (last).
// The sensor quick mode and the stick resolution are neither shown nor kept: they are
// written clear and 0.
class BasicParser {
public:
    // InvalidOperationException when a module is missing or the reserve is empty.
    static Profile::Models::BasicInfo ToAppModel(const Spruce::BasicProfileInfo& profile);
    // Both switches of a trigger are written 1 when its record's autoCalibration is set;
    // autoSleep and animationIndex as their low 8 bits. InvalidOperationException when
    // BasicInfo or its motor, audio or extend part is missing.
    static std::shared_ptr<Spruce::Models::BasicModule> ToDeviceModel(const Profile::Models::ProfileModel& model,
                                                                      const Models::TriggerProfile& l2,
                                                                      const Models::TriggerProfile& r2);
};

}  // namespace Dravin::Profile::Templates::BirchProAir::Parsers::SubParsers
