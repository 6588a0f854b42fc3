#pragma once

#include "Core/Profile/Models/BasicInfo.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Templates/BirchPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/BirchPro/Models/Modules.h"

#include <memory>

namespace Dravin::Profile::Templates::BirchPro::Parsers::SubParsers {

// The basic settings of a BirchPro: the settings every template shares. The triggers'
// short-travel and auto-calibration switches, the sensor mode and the reserve are neither
// shown nor kept: a save writes them as zeros (the sensor mode shown false, the animation
// index 0). The image holds no sleep time, so the page reads autoSleep 0 and what it sends
// is not stored.
class BasicParser {
public:
    // InvalidOperationException when a module is missing.
    static Profile::Models::BasicInfo ToAppModel(const BasicProfileInfo& profile);
    // InvalidOperationException when BasicInfo or its motor, audio or extend part is missing.
    static std::shared_ptr<Models::BasicModule> ToDeviceModel(const Profile::Models::ProfileModel& model);
};

}  // namespace Dravin::Profile::Templates::BirchPro::Parsers::SubParsers
