/*
 * Translates a stick mapping between the module's numbers and the page's AdvanceMap. Reading
 * depends on MapEnable: defaults are set first and replaced only when mapping is on. Writing goes
 * through fill, which AdvanceMotionMapParser can also reach as a friend, since its module derives
 * from StickMapModule.
 */
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/AdvanceMapParser.h"

#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/KeyNames.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"

#include <array>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

using Profile::Models::AdvanceMap;
using Profile::Models::MapOutputType;
using Profile::Models::WheelMapping;

namespace {

MapOutputType outputNamed(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, MapOutputType>, 5> outputs{{
        {"Off", MapOutputType::Off},
        {"Left", MapOutputType::Left},
        {"Right", MapOutputType::Right},
        {"Wheel", MapOutputType::Wheel},
        {"Mouse", MapOutputType::Mouse},
    }};
    // The match is exact and case-sensitive, so "left" ends up as Off.
    for (const auto& [member, output] : outputs) {
        if (member == name) return output;
    }
    return MapOutputType::Off;
}

}  // namespace

AdvanceMap AdvanceMapParser::GetAppModel(const Models::SubModules::StickMapModule& module, std::string_view name) {
    AdvanceMap map;
    map.outputType = outputNamed(name);
    map.axisRatio = 50;
    map.mouseDpi = 50;
    // Set even with mapping off, because fill requires a wheelMapping when the model is written
    // back.
    map.wheelMapping = WheelMapping{"", "", "", "", ""};
    // With MapEnable false, "Left" and a stored AxisRatio of 30, the page gets output Left and
    // ratio 50; saving that writes 50 with mapping on.
    if (module.MapEnable) {
        map.outputType = static_cast<MapOutputType>(module.MapIndex);
        map.reverseHorizontal = module.FlipX;
        map.reverseVertical = module.FlipY;
        map.cross = module.MapCross;
        map.axisRatio = module.AxisRatio;
        map.mouseDpi = module.MouseDpi;
        // The order is outline, up, under, left, right, and must agree with the pairs in fill: the
        // dead value is the outline, down is under.
        map.wheelMapping =
            WheelMapping{KeyNames::CodeToName(module.MapDeadValue), KeyNames::CodeToName(module.MapUpValue),
                         KeyNames::CodeToName(module.MapDownValue), KeyNames::CodeToName(module.MapLeftValue),
                         KeyNames::CodeToName(module.MapRightValue)};
    }
    return map;
}

std::shared_ptr<Models::SubModules::StickMapModule> AdvanceMapParser::GetDeviceModel(const AdvanceMap& map) {
    auto module = std::make_shared<Models::SubModules::StickMapModule>();
    fill(map, *module);
    return module;
}

void AdvanceMapParser::fill(const AdvanceMap& map, Models::SubModules::StickMapModule& module) {
    // Checked before any assignment, so a missing wheelMapping throws with the module still
    // unchanged.
    const WheelMapping& wheel = Required(map.wheelMapping, "wheelMapping");
    module.MapEnable = true;
    module.MapIndex = static_cast<std::int32_t>(map.outputType);
    module.FlipX = map.reverseHorizontal;
    module.FlipY = map.reverseVertical;
    module.MapCross = map.cross;
    module.AxisRatio = map.axisRatio;
    module.MouseDpi = map.mouseDpi;
    module.MapDeadValue = KeyNames::NameToCode(wheel.outline);
    module.MapUpValue = KeyNames::NameToCode(wheel.up);
    module.MapDownValue = KeyNames::NameToCode(wheel.under);
    module.MapLeftValue = KeyNames::NameToCode(wheel.left);
    module.MapRightValue = KeyNames::NameToCode(wheel.right);
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
