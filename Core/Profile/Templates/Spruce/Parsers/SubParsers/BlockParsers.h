#pragma once

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Models/Deadzone.h"
#include "Core/Profile/Models/MotionProfile.h"
#include "Core/Profile/Models/StickProfile.h"
#include "Core/Profile/Models/TriggerProfile.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/AdvanceMapParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/HairTriggerParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/KeyNames.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/MapKeyParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"

#include <cstdint>
#include <memory>
#include <string_view>

// The dead-zone, trigger, stick and motion sub-parsers of every template, written once over
// the template's own blocks and its dead-zone, curve and motion-map sub-parsers. The key
// mapping, hair trigger and stick mapping are the base template's everywhere.

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// Dead zones. A disabled module reads as `Default`; every module is written enabled.
template <typename Dead, Profile::Models::Deadzone Default>
class DeadzoneParserOf {
public:
    static constexpr Profile::Models::Deadzone DefaultDeadzone = Default;

    // A copy of DefaultDeadzone when the module is disabled, whatever its values hold.
    static Profile::Models::Deadzone GetAppModel(const Dead& module) {
        if (!module.DeadEnable) return DefaultDeadzone;
        return {module.FrontDead, module.BackDead, module.AntiFrontDead, module.AntiBackDead};
    }

    static std::shared_ptr<Dead> GetDeviceModel(const Profile::Models::Deadzone& deadzone) {
        auto module = std::make_shared<Dead>();
        module->DeadEnable = true;
        module->FrontDead = deadzone.beginDeadzone;
        module->BackDead = deadzone.endDeadzone;
        module->AntiFrontDead = deadzone.beginAntiDeadzone;
        module->AntiBackDead = deadzone.endAntiDeadzone;
        return module;
    }
};

// An analogue trigger or pedal: its key mapping, dead zone, hair trigger and curve.
template <typename Block, typename Deadzones, typename Curves>
class TriggerParserOf {
public:
    static Profile::Models::TriggerProfile GetAppModel(const Block& profile) {
        const auto& dead = Required(profile.DeadModule, profile.KeyName + ".DeadModule");
        Profile::Models::TriggerProfile trigger;
        trigger.key = MapKeyParser::GetAppModel(profile);
        trigger.curve = Curves::GetAppModel(Required(profile.LinearModule, profile.KeyName + ".LinearModule"), dead);
        trigger.deadzone = Deadzones::GetAppModel(dead);
        trigger.hairTrigger = HairTriggerParser::GetAppModel(
            Required(profile.QuickTriggerModule, profile.KeyName + ".QuickTriggerModule"));
        return trigger;
    }

    // InvalidOperationException when key, deadzone, hairTrigger or curve is missing.
    static std::shared_ptr<Block> GetDeviceModel(const Profile::Models::TriggerProfile& trigger) {
        const auto key = MapKeyParser::GetDeviceModel(Required(trigger.key, "key"));
        const auto& deadzone = Required(trigger.deadzone, "deadzone");
        auto profile = std::make_shared<Block>();
        profile->TurboModule = key->TurboModule;
        profile->MapModule = key->MapModule;
        profile->ToggleModule = key->ToggleModule;
        profile->DeadModule = Deadzones::GetDeviceModel(deadzone);
        profile->LinearModule = Curves::GetDeviceModel(Required(trigger.curve, "curve"), deadzone);
        profile->QuickTriggerModule = HairTriggerParser::GetDeviceModel(Required(trigger.hairTrigger, "hairTrigger"));
        return profile;
    }
};

// One stick: raw output, dead zone, curve and mapping.
template <typename Block, typename Deadzones, typename Curves>
class StickParserOf {
public:
    // `name` ("Left", "Right") is the output a disabled mapping reads as.
    static Profile::Models::StickProfile GetAppModel(const Block& profile, std::string_view name) {
        const auto& dead = Required(profile.DeadModule, profile.KeyName + ".DeadModule");
        Profile::Models::StickProfile stick;
        stick.rawEnabled = profile.RawOutputEnable;
        stick.curve = Curves::GetAppModel(Required(profile.LinearModule, profile.KeyName + ".LinearModule"), dead);
        stick.deadzone = Deadzones::GetAppModel(dead);
        stick.advanceMap =
            AdvanceMapParser::GetAppModel(Required(profile.StickMapModule, profile.KeyName + ".StickMapModule"), name);
        return stick;
    }

    // InvalidOperationException when deadzone, curve or advanceMap is missing.
    static std::shared_ptr<Block> GetDeviceModel(const Profile::Models::StickProfile& stick) {
        const auto& deadzone = Required(stick.deadzone, "deadzone");
        auto profile = std::make_shared<Block>();
        profile->DeadModule = Deadzones::GetDeviceModel(deadzone);
        profile->LinearModule = Curves::GetDeviceModel(Required(stick.curve, "curve"), deadzone);
        profile->StickMapModule = AdvanceMapParser::GetDeviceModel(Required(stick.advanceMap, "advanceMap"));
        profile->RawOutputEnable = stick.rawEnabled;
        return profile;
    }
};

// The axis byte of a motion block and the page's orientation: bits 0 and 1 both set are
// orientation 2, bit 0 alone 1, bit 1 alone 0, and a byte with neither reads as itself.
// Orientation 2, 0 and 1 are written as 3, 2 and 1, anything else as 0; so a stored 0 is
// written back as 2, as stored profiles expect.
struct MotionAxis {
    static std::int32_t OrientationOf(std::int32_t activateAxis);
    static std::int32_t ActivateAxisOf(std::int32_t orientation);
};

// One motion-sensor mapping (aiming or tilt), whose map is a `MotionMap`.
template <typename Block, typename MotionMap, typename Deadzones, typename Curves, typename MotionMaps>
class MotionParserOf : public MotionAxis {
public:
    static Profile::Models::MotionProfile GetAppModel(const Block& module) {
        const auto& dead = Required(module.DeadModule, "DeadModule");
        const auto* map = dynamic_cast<const MotionMap*>(module.StickMapModule.get());
        if (map == nullptr) {
            throw Architecture::Basic::InvalidOperationException("a motion mapping needs a MotionMapModule as its map");
        }
        Profile::Models::MotionProfile motion;
        motion.orientation = OrientationOf(module.ActivateAxis);
        motion.activateBehavior = module.ActivateBehavior;
        motion.triggerKey = KeyNames::CodeToName(module.ActivateKey);
        motion.curve = Curves::GetAppModel(Required(module.LinearModule, "LinearModule"), dead);
        motion.deadzone = Deadzones::GetAppModel(dead);
        motion.advanceMap = MotionMaps::GetAppModel(*map, "Off");
        return motion;
    }

    // InvalidOperationException when deadzone, curve or advanceMap is missing.
    static std::shared_ptr<Block> GetDeviceModel(const Profile::Models::MotionProfile& motion) {
        const auto& deadzone = Required(motion.deadzone, "deadzone");
        auto module = std::make_shared<Block>();
        module->ActivateAxis = ActivateAxisOf(motion.orientation);
        module->ActivateBehavior = motion.activateBehavior;
        module->ActivateKey = KeyNames::NameToCode(motion.triggerKey);
        module->DeadModule = Deadzones::GetDeviceModel(deadzone);
        module->LinearModule = Curves::GetDeviceModel(Required(motion.curve, "curve"), deadzone);
        module->StickMapModule = MotionMaps::GetDeviceModel(Required(motion.advanceMap, "advanceMap"));
        return module;
    }
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
