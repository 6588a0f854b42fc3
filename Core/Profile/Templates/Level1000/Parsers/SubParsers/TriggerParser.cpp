/*
 * Builds a page trigger from a trigger block and the block from the trigger. The key mapping,
 * curve, dead zone and hair trigger each have their own parser, and the dead values are shared by
 * the curve and dead zone parsers. Writing goes through a temporary key block, whose modules are
 * then placed in the trigger block.
 */
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/TriggerParser.h"

#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/DeadzoneParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/TriggerLinearParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/HairTriggerParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/MapKeyParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

using Spruce::Parsers::SubParsers::HairTriggerParser;
using Spruce::Parsers::SubParsers::MapKeyParser;
using Spruce::Parsers::SubParsers::Required;

Profile::Models::TriggerProfile TriggerParser::GetAppModel(const Models::TriggerKeyProfile& profile) {
    const auto& dead = Required(profile.DeadModule, profile.KeyName + ".DeadModule");
    Profile::Models::TriggerProfile trigger;
    // The key parser takes the whole trigger block, which carries the key's modules beside its
    // own.
    trigger.key = MapKeyParser::GetAppModel(profile);
    trigger.curve =
        TriggerLinearParser::GetAppModel(Required(profile.LinearModule, profile.KeyName + ".LinearModule"), dead);
    trigger.deadzone = DeadzoneParser::GetAppModel(dead);
    trigger.hairTrigger =
        HairTriggerParser::GetAppModel(Required(profile.QuickTriggerModule, profile.KeyName + ".QuickTriggerModule"));
    return trigger;
}

std::shared_ptr<Models::TriggerKeyProfile> TriggerParser::GetDeviceModel(
    const Profile::Models::TriggerProfile& trigger) {
    const auto key = MapKeyParser::GetDeviceModel(Required(trigger.key, "key"));
    const auto& deadzone = Required(trigger.deadzone, "deadzone");
    auto profile = std::make_shared<Models::TriggerKeyProfile>();
    // Only these three modules are carried over from the key block, so anything else the key
    // parser fills in is lost unless it is also assigned here.
    profile->TurboModule = key->TurboModule;
    profile->MapModule = key->MapModule;
    profile->ToggleModule = key->ToggleModule;
    profile->DeadModule = DeadzoneParser::GetDeviceModel(deadzone);
    // Points are scaled in the dead zone written just above; a different one here would shift the
    // curve when the block is read again.
    profile->LinearModule = TriggerLinearParser::GetDeviceModel(Required(trigger.curve, "curve"), deadzone);
    profile->QuickTriggerModule = HairTriggerParser::GetDeviceModel(Required(trigger.hairTrigger, "hairTrigger"));
    return profile;
}

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
