/*
 * Adds to the shared BasicSettings conversion the two things it leaves to this template: the sleep
 * time and the reserve.
 */
#include "Core/Profile/Templates/BirchPro/Parsers/SubParsers/BasicParser.h"

#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BasicSettings.h"

namespace Dravin::Profile::Templates::BirchPro::Parsers::SubParsers {

using Models::SubModules::ExtendModule;
using Spruce::Parsers::SubParsers::BasicSettings;

Profile::Models::BasicInfo BasicParser::ToAppModel(const BasicProfileInfo& profile) {
    Profile::Models::BasicInfo info = BasicSettings::ToAppModel(profile.BasicModule);
    // The shared conversion runs first: it creates extend and rejects missing modules, so nothing
    // is checked here. A parsed image gives 0.
    info.extend->autoSleep = profile.BasicModule->ExtendModule->AutoSleep;
    return info;
}

std::shared_ptr<Models::BasicModule> BasicParser::ToDeviceModel(const Profile::Models::ProfileModel& model) {
    auto basic = BasicSettings::ToDeviceModel<ExtendModule>(model);
    ExtendModule& module = *basic->ExtendModule;
    // Held in memory only, as Layout has no byte for it.
    module.AutoSleep = model.BasicInfo->extend->autoSleep;
    module.Reservers = Models::BasicModule::Bytes(ExtendModule::RESERVER_PACKET_LENGTH, 0);
    return basic;
}

}  // namespace Dravin::Profile::Templates::BirchPro::Parsers::SubParsers
