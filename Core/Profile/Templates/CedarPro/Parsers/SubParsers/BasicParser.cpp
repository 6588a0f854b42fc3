/*
 * Adds the sleep delay and animation index to the basic settings that the shared BasicSettings
 * code converts. In both directions the shared conversion runs first, and this code then fills in
 * its two values on the result.
 */
#include "Core/Profile/Templates/CedarPro/Parsers/SubParsers/BasicParser.h"

#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BasicSettings.h"

namespace Dravin::Profile::Templates::CedarPro::Parsers::SubParsers {

using Models::SubModules::ExtendModule;
using Spruce::Parsers::SubParsers::BasicSettings;

Profile::Models::BasicInfo BasicParser::ToAppModel(const BasicProfileInfo& profile) {
    Profile::Models::BasicInfo info = BasicSettings::ToAppModel(profile.BasicModule);
    // Dereferenced without a test, so the shared conversion above has to stay first: it is what
    // reports a missing module.
    const ExtendModule& module = *profile.BasicModule->ExtendModule;
    info.extend->autoSleep = module.AutoSleep;
    info.extend->animationIndex = module.AnimationIndex;
    return info;
}

std::shared_ptr<Models::BasicModule> BasicParser::ToDeviceModel(const Profile::Models::ProfileModel& model) {
    auto basic = BasicSettings::ToDeviceModel<ExtendModule>(model);
    // Likewise relies on the shared conversion having refused a model without these parts.
    const auto& extend = *model.BasicInfo->extend;
    ExtendModule& module = *basic->ExtendModule;
    module.AutoSleep = extend.autoSleep;
    module.AnimationIndex = extend.animationIndex;
    // Set after the shared conversion, so these zeros are what gets written whatever that step
    // left here.
    module.Reservers = Models::BasicModule::Bytes(ExtendModule::RESERVER_PACKET_LENGTH, 0);
    return basic;
}

}  // namespace Dravin::Profile::Templates::CedarPro::Parsers::SubParsers
