#pragma once

#include "Core/Profile/Models/AdvanceMap.h"
#include "Core/Profile/Templates/Level1000/Models/SubModules/MotionMapModule.h"

#include <memory>
#include <string_view>

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

// A motion sensor's mapping in the 0..1000 set: the base template's motion mapping (the
// stick mapping's rules, the yaw reversal as FlipZ) and the stick sensitivity, which is
// shown whether or not the mapping is on.
class AdvanceMotionMapParser {
public:
    static Profile::Models::AdvanceMap GetAppModel(const Models::SubModules::MotionMapModule& module,
                                                   std::string_view name);
    // Always written with mapping on; InvalidOperationException without wheelMapping.
    static std::shared_ptr<Models::SubModules::MotionMapModule> GetDeviceModel(const Profile::Models::AdvanceMap& map);
};

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
