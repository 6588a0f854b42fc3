/*
 * Converts a quick-trigger range and mode between the Status bits of the device module and
 * separate app fields. Reading starts from preset values and replaces them only when the enabled
 * bit is set, while writing stores the range even for a disabled trigger.
 */
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/HairTriggerParser.h"

#include "Core/Architecture/Basic/BitCalc.h"

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

using Architecture::Basic::BitCalc;

namespace {

constexpr std::int32_t enabledBit = 7;
constexpr std::int32_t mode1Bit = 0;
constexpr std::int32_t mode2Bit = 1;

}  // namespace

Profile::Models::HairTrigger HairTriggerParser::GetAppModel(const Models::SubModules::QuickTriggerModule& module) {
    Profile::Models::HairTrigger hairTrigger{false, 1, 10, 90};
    const auto status = static_cast<std::uint8_t>(module.Status);
    if (BitCalc::IsBitSet(status, enabledBit)) {
        if (BitCalc::IsBitSet(status, mode1Bit)) hairTrigger.mode = 1;
        // Tested after bit 0, so mode 2 wins when both bits are set, as in 0x83. With neither set,
        // the preset mode 1 stays.
        if (BitCalc::IsBitSet(status, mode2Bit)) hairTrigger.mode = 2;
        hairTrigger.enabled = true;
        hairTrigger.beginRange = module.StartValue;
        hairTrigger.endRange = module.EndValue;
    }
    return hairTrigger;
}

std::shared_ptr<Models::SubModules::QuickTriggerModule> HairTriggerParser::GetDeviceModel(
    const Profile::Models::HairTrigger& hairTrigger) {
    auto module = std::make_shared<Models::SubModules::QuickTriggerModule>();
    module->StartValue = static_cast<std::uint8_t>(hairTrigger.beginRange);
    module->EndValue = static_cast<std::uint8_t>(hairTrigger.endRange);
    if (!hairTrigger.enabled) {
        module->Status = 0;
    } else if (hairTrigger.mode == 1) {
        module->Status = 0x81;
    } else if (hairTrigger.mode == 2) {
        module->Status = 0x82;
    } else {
        // Without a mode bit, a mode such as 3 reads back as 1.
        module->Status = 0x80;
    }
    return module;
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
