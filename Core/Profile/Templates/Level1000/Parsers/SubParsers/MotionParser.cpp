/*
 * Builds a page motion mapping from a sensor block and the block from the mapping, handing the
 * dead zone, curve and stick map to their own parsers. The dead values reach two of them: they are
 * a part of their own and also the range in which the curve points are scaled. The activation axis
 * and key are translated, while the activation behaviour is copied as it stands.
 */
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/MotionParser.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/AdvanceMotionMapParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/DeadzoneParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/LinearParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/KeyNames.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/MotionParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

using Models::SubModules::MotionMapModule;
using Spruce::Parsers::SubParsers::KeyNames;
using Spruce::Parsers::SubParsers::Required;
using SpruceMotion = Spruce::Parsers::SubParsers::MotionParser;

Profile::Models::MotionProfile MotionParser::GetAppModel(const Models::SensorModule& module) {
    const auto& dead = Required(module.DeadModule, "DeadModule");
    // The cast gives null both for an absent map and for a map of another type, so the one check
    // below covers both cases.
    const auto* map = dynamic_cast<const MotionMapModule*>(module.StickMapModule.get());
    if (map == nullptr) {
        throw Architecture::Basic::InvalidOperationException(
            "a motion mapping needs a 14-byte MotionMapModule as its map");
    }
    Profile::Models::MotionProfile motion;
    motion.orientation = SpruceMotion::OrientationOf(module.ActivateAxis);
    motion.activateBehavior = module.ActivateBehavior;
    motion.triggerKey = KeyNames::CodeToName(module.ActivateKey);
    // The curve takes the stored dead module, not the converted dead zone, which for a disabled
    // module would hold the defaults instead of the stored values.
    motion.curve = LinearParser::GetAppModel(Required(module.LinearModule, "LinearModule"), dead);
    motion.deadzone = DeadzoneParser::GetAppModel(dead);
    motion.advanceMap = AdvanceMotionMapParser::GetAppModel(*map, "Off");
    return motion;
}

std::shared_ptr<Models::SensorModule> MotionParser::GetDeviceModel(const Profile::Models::MotionProfile& motion) {
    const auto& deadzone = Required(motion.deadzone, "deadzone");
    auto module = std::make_shared<Models::SensorModule>();
    module->ActivateAxis = SpruceMotion::ActivateAxisOf(motion.orientation);
    module->ActivateBehavior = motion.activateBehavior;
    module->ActivateKey = KeyNames::NameToCode(motion.triggerKey);
    module->DeadModule = DeadzoneParser::GetDeviceModel(deadzone);
    // The curve must be scaled with the same dead zone that went into DeadModule above, or reading
    // the block back would move its points.
    module->LinearModule = LinearParser::GetDeviceModel(Required(motion.curve, "curve"), deadzone);
    module->StickMapModule = AdvanceMotionMapParser::GetDeviceModel(Required(motion.advanceMap, "advanceMap"));
    return module;
}

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
