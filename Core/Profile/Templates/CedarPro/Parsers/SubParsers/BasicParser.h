#pragma once

#include "Core/Profile/Models/BasicInfo.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Templates/CedarPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/Models/Modules.h"

#include <memory>

namespace Dravin::Profile::Templates::CedarPro::Parsers::SubParsers {

// The basic settings of a CedarPro: the settings every template shares, and the sleep
// delay and animation index, which have bytes of their own here. There is no sensor quick
// mode (shown false, not read back), and the reserved bytes read from the controller are
// not kept: they are written as 12 zeros.
class BasicParser {
public:
    // InvalidOperationException when a module is missing.
    static Profile::Models::BasicInfo ToAppModel(const BasicProfileInfo& profile);
    // InvalidOperationException when BasicInfo or its motor, audio or extend part is missing.
    static std::shared_ptr<Models::BasicModule> ToDeviceModel(const Profile::Models::ProfileModel& model);
};

}  // namespace Dravin::Profile::Templates::CedarPro::Parsers::SubParsers
