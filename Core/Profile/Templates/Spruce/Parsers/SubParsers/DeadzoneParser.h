#pragma once

#include "Core/Profile/Models/Deadzone.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/DeadModule.h"

#include <memory>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// Dead zones. A disabled module reads as the default dead zone; every module is written enabled.
class DeadzoneParser {
public:
    static constexpr Profile::Models::Deadzone DefaultDeadzone{5, 100, 0, 100};

    static Profile::Models::Deadzone GetAppModel(const Models::SubModules::DeadModule& module);
    static std::shared_ptr<Models::SubModules::DeadModule> GetDeviceModel(const Profile::Models::Deadzone& deadzone);
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
