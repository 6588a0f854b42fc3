/*
 * Adds to the settings converted by BasicSettings the two extension fields this template handles
 * itself, the sensor quick mode and the animation index. Both directions call BasicSettings first,
 * because its Required checks are what make the later dereferences of the extension module and the
 * extend part valid.
 */
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BasicParser.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BasicSettings.h"

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

using Models::SubModules::ExtendModule;

Profile::Models::BasicInfo BasicParser::ToAppModel(const BasicProfileInfo& profile) {
    Profile::Models::BasicInfo info = BasicSettings::ToAppModel(profile.BasicModule);
    const auto& extend = *profile.BasicModule->ExtendModule;
    // Tested before back() is called below, which is undefined on an empty container.
    if (extend.Reservers.empty()) {
        throw Architecture::Basic::InvalidOperationException(
            "ExtendModule.Reservers is empty, so it holds no animation index");
    }
    info.extend->sensorQuickMode = extend.SensorQuickMode;
    info.extend->animationIndex = extend.Reservers.back();
    return info;
}

std::shared_ptr<Models::BasicModule> BasicParser::ToDeviceModel(const Profile::Models::ProfileModel& model) {
    auto basic = BasicSettings::ToDeviceModel<ExtendModule>(model);
    const auto& extend = *model.BasicInfo->extend;
    auto& module = *basic->ExtendModule;
    module.SensorQuickMode = extend.sensorQuickMode;
    module.Reservers = Models::BasicModule::Bytes(ExtendModule::RESERVER_PACKET_LENGTH, 0);
    // The cast keeps only the low byte, so an index of 256 is stored as 0 and reads back as 0.
    module.Reservers.back() = static_cast<std::uint8_t>(extend.animationIndex);
    return basic;
}

std::int32_t BasicParser::parseMotorValue(std::int32_t percentage) {
    return BasicSettings::parseMotorValue(percentage);
}

std::int32_t BasicParser::reverseMotorValue(std::int32_t level) { return BasicSettings::reverseMotorValue(level); }

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
