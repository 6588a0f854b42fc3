/*
 * Converts a motion block between its device form, a SensorModule, and the application's
 * MotionProfile. Both directions first make sure the deadzone exists, because the curve conversion
 * takes it as a second input. Axis and key are translated here, while deadzone, curve and map go
 * to their own sub-parsers. A missing part ends the conversion with an exception, so no
 * half-filled result is returned.
 */
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/MotionParser.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/AdvanceMotionMapParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/DeadzoneParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/KeyNames.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/LinearParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

using Models::SubModules::MotionMapModule;

Profile::Models::MotionProfile MotionParser::GetAppModel(const Models::SensorModule& module) {
    const auto& dead = Required(module.DeadModule, "DeadModule");
    // The cast gives null both for an absent map and for a map of another class, so the one check
    // below covers both.
    const auto* map = dynamic_cast<const MotionMapModule*>(module.StickMapModule.get());
    if (map == nullptr) {
        throw Architecture::Basic::InvalidOperationException("a motion mapping needs a MotionMapModule as its map");
    }
    Profile::Models::MotionProfile motion;
    motion.orientation = OrientationOf(module.ActivateAxis);
    motion.activateBehavior = module.ActivateBehavior;
    motion.triggerKey = KeyNames::CodeToName(module.ActivateKey);
    motion.curve = LinearParser::GetAppModel(Required(module.LinearModule, "LinearModule"), dead);
    motion.deadzone = DeadzoneParser::GetAppModel(dead);
    motion.advanceMap = AdvanceMotionMapParser::GetAppModel(*map, "Off");
    return motion;
}

std::shared_ptr<Models::SensorModule> MotionParser::GetDeviceModel(const Profile::Models::MotionProfile& motion) {
    const auto& deadzone = Required(motion.deadzone, "deadzone");
    auto module = std::make_shared<Models::SensorModule>();
    module->ActivateAxis = ActivateAxisOf(motion.orientation);
    module->ActivateBehavior = motion.activateBehavior;
    module->ActivateKey = KeyNames::NameToCode(motion.triggerKey);
    module->DeadModule = DeadzoneParser::GetDeviceModel(deadzone);
    // The curve is written with the same profile deadzone that DeadModule was just made from, so
    // the two modules agree.
    module->LinearModule = LinearParser::GetDeviceModel(Required(motion.curve, "curve"), deadzone);
    module->StickMapModule = AdvanceMotionMapParser::GetDeviceModel(Required(motion.advanceMap, "advanceMap"));
    return module;
}

std::int32_t MotionParser::OrientationOf(std::int32_t activateAxis) {
    // Only the low byte counts: 0x102 becomes 2, which has bit 1 alone and gives orientation 0.
    const auto axis = static_cast<std::int32_t>(static_cast<std::uint32_t>(activateAxis) & 0xFF);
    const bool bit0 = (axis & 1) != 0;
    const bool bit1 = (axis & 2) != 0;
    if (bit0 && bit1) return 2;
    if (bit0) return 1;
    if (bit1) return 0;
    // Reached with both low bits clear, so the masked value passes through: 4 stays 4.
    return axis;
}

// Undoes OrientationOf for 0, 1 and 2; other orientations give 0, an axis with neither bit set.
std::int32_t MotionParser::ActivateAxisOf(std::int32_t orientation) {
    switch (orientation) {
        case 2:
            return 3;
        case 0:
            return 2;
        case 1:
            return 1;
        default:
            return 0;
    }
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
