/*
 * Converts the motion mapping both ways by letting the stick mapping parser handle the shared
 * members, then setting the two that only the motion module has.
 */
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/AdvanceMotionMapParser.h"

#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/AdvanceMapParser.h"

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

using Spruce::Parsers::SubParsers::AdvanceMapParser;

Profile::Models::AdvanceMap AdvanceMotionMapParser::GetAppModel(const Models::SubModules::MotionMapModule& module,
                                                                std::string_view name) {
    Profile::Models::AdvanceMap map = AdvanceMapParser::GetAppModel(module, name);
    // With mapping off, the yaw reversal stays as the stick parser left it.
    if (module.MapEnable) map.reverseHorizontal_Yaw = module.FlipZ;
    map.stickSensitivity = module.StickSensitivity;
    return map;
}

std::shared_ptr<Models::SubModules::MotionMapModule> AdvanceMotionMapParser::GetDeviceModel(
    const Profile::Models::AdvanceMap& map) {
    auto module = std::make_shared<Models::SubModules::MotionMapModule>();
    AdvanceMapParser::fill(map, *module);
    module->FlipZ = map.reverseHorizontal_Yaw;
    // Copied unchecked; a value outside 0..255 is refused only when the module is serialized.
    module->StickSensitivity = map.stickSensitivity;
    return module;
}

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
