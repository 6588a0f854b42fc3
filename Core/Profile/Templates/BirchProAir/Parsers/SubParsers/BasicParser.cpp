/*
 * Lets the base template convert the basic settings, then overrides the extension module's fields.
 * The base call comes first in both directions, since it creates the objects that are changed
 * afterwards and its checks are what the unguarded dereferences rely on.
 */
#include "Core/Profile/Templates/BirchProAir/Parsers/SubParsers/BasicParser.h"

#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BasicParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"

#include <cstdint>

namespace Dravin::Profile::Templates::BirchProAir::Parsers::SubParsers {

using SpruceBasic = Spruce::Parsers::SubParsers::BasicParser;
using Spruce::Models::SubModules::ExtendModule;

Profile::Models::BasicInfo BasicParser::ToAppModel(const Spruce::BasicProfileInfo& profile) {
    auto info = SpruceBasic::ToAppModel(profile);
    const auto& reserve = profile.BasicModule->ExtendModule->Reservers;
    auto& extend = *info.extend;
    extend.autoSleep = reserve.front();
    // Replaces whatever the base conversion took from the image, so the page gets fixed values for
    // both settings.
    extend.sensorQuickMode = false;
    extend.stickResolution = 0;
    return info;
}

std::shared_ptr<Spruce::Models::BasicModule> BasicParser::ToDeviceModel(const Profile::Models::ProfileModel& model,
                                                                        const Models::TriggerProfile& l2,
                                                                        const Models::TriggerProfile& r2) {
    auto basic = SpruceBasic::ToDeviceModel(model);
    const auto& extend = *model.BasicInfo->extend;
    auto& module = *basic->ExtendModule;
    module.SensorQuickMode = false;
    module.StickResolution = 0;
    const std::uint8_t l2Switch = l2.autoCalibration ? 1 : 0;
    const std::uint8_t r2Switch = r2.autoCalibration ? 1 : 0;
    // With autoSleep 2, L2 calibrating and R2 not, the first five bytes are 2, 1, 0, 1, 0.
    module.Reservers = {static_cast<std::uint8_t>(extend.autoSleep), l2Switch, r2Switch, l2Switch, r2Switch};
    // Pads to the full reserve with zeros. This must precede the next line: before it, back() is
    // still R2's auto-calibration switch.
    module.Reservers.resize(ExtendModule::RESERVER_PACKET_LENGTH, 0);
    // The cast keeps the low 8 bits, so an index of 256 would be stored as 0.
    module.Reservers.back() = static_cast<std::uint8_t>(extend.animationIndex);
    return basic;
}

}  // namespace Dravin::Profile::Templates::BirchProAir::Parsers::SubParsers
