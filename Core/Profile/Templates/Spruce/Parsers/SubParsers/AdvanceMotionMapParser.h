#pragma once

#include "Core/Profile/Models/AdvanceMap.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/MotionMapModule.h"

#include <memory>
#include <string_view>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// A motion sensor's mapping: the stick mapping's rules, and the yaw reversal as FlipZ.
class AdvanceMotionMapParser {
public:
    static Profile::Models::AdvanceMap GetAppModel(const Models::SubModules::MotionMapModule& module,
                                                   std::string_view name);
    static std::shared_ptr<Models::SubModules::MotionMapModule> GetDeviceModel(const Profile::Models::AdvanceMap& map);
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
