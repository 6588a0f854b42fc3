#pragma once

#include "Core/Profile/Models/Deadzone.h"
#include "Core/Profile/Templates/Level1000/Models/SubModules/DeadModule.h"

#include <memory>

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

// Dead zones on the 0..1000 scale, both ways. A disabled module reads as the default dead
// zone; every module is written enabled.
class DeadzoneParser {
public:
    static constexpr Profile::Models::Deadzone DefaultDeadzone{50, 1000, 0, 1000};

    // A copy of DefaultDeadzone when the module is disabled, whatever its values hold.
    static Profile::Models::Deadzone GetAppModel(const Models::SubModules::DeadModule& module);
    static std::shared_ptr<Models::SubModules::DeadModule> GetDeviceModel(const Profile::Models::Deadzone& deadzone);
};

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
