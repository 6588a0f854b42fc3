#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BasicParser.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

using namespace Models::SubModules;

namespace {

constexpr std::int32_t maxStickResolution = 4;

// 4 - value, wrapping like the 32-bit integer it is (the page may send any number; the
// image's write refuses what does not fit).
std::int32_t reverseResolution(std::int32_t value) {
    const std::uint32_t difference = static_cast<std::uint32_t>(maxStickResolution) - static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(difference);
}

// 1 forcibly, 2 in sync, 0 neither.
std::int32_t triggerMotorState(bool forcibly, bool sync) { return forcibly ? 1 : sync ? 2 : 0; }

}  // namespace

Profile::Models::BasicInfo BasicParser::ToAppModel(const BasicProfileInfo& profile) {
    const auto& basic = Required(profile.BasicModule, "BasicModule");
    const auto& motor = Required(basic.MotorModule, "MotorModule");
    const auto& audio = Required(basic.AudioModule, "AudioModule");
    const auto& shift = Required(basic.ShiftModule, "ShiftModule");
    const auto& extend = Required(basic.ExtendModule, "ExtendModule");
    if (extend.Reservers.empty()) {
        throw Architecture::Basic::InvalidOperationException(
            "ExtendModule.Reservers is empty, so it holds no animation index");
    }

    Profile::Models::BasicInfo info;
    info.ProfileName = basic.ProfileName;
    info.motor = Profile::Models::Motor{
        .leftMotor = parseMotorValue(motor.LeftMotorValue),
        .rightMotor = parseMotorValue(motor.RightMotorValue),
        .ltMotor = parseMotorValue(motor.LeftTriggerMotorValue),
        .rtMotor = parseMotorValue(motor.RightTriggerMotorValue),
        .ltMotorForcibly = motor.LeftTriggerMotorState == 1,
        .ltMotorSync = motor.LeftTriggerMotorState == 2,
        .rtMotorForcibly = motor.RightTriggerMotorState == 1,
        .rtMotorSync = motor.RightTriggerMotorState == 2,
    };
    info.audio = Profile::Models::Audio{
        .audioEnable = audio.AudioEn,
        .audioVolume = audio.Volume,
        .audioMixer = audio.Mixer,
        .micMute = audio.Mute,
        .micSensitivity = audio.Sensitivity,
    };
    info.extend = Profile::Models::Extend{
        .swapLS2DPad = shift.ShiftEn && shift.ShiftValue == 1,
        .dpadDiagonalLockEnable = extend.DpadDiagonalLockEn,
        .xinputAbxyChange = extend.XInputABXYLayout,
        .switchAbxyChange = extend.SwitchABXYLayout,
        .reportRate = extend.PollingRateGear,
        .autoSleep = 0,
        .sensorQuickMode = extend.SensorQuickMode,
        .stickResolution = reverseResolution(extend.StickResolution),
        .animationIndex = extend.Reservers.back(),
    };
    return info;
}

std::shared_ptr<Models::BasicModule> BasicParser::ToDeviceModel(const Profile::Models::ProfileModel& model) {
    const auto& info = Required(model.BasicInfo, "BasicInfo");
    const auto& motor = Required(info.motor, "BasicInfo.motor");
    const auto& audio = Required(info.audio, "BasicInfo.audio");
    const auto& extend = Required(info.extend, "BasicInfo.extend");

    auto motorModule = std::make_shared<MotorModule>();
    motorModule->LeftMotorValue = reverseMotorValue(motor.leftMotor);
    motorModule->RightMotorValue = reverseMotorValue(motor.rightMotor);
    motorModule->LeftTriggerMotorValue = reverseMotorValue(motor.ltMotor);
    motorModule->RightTriggerMotorValue = reverseMotorValue(motor.rtMotor);
    motorModule->LeftTriggerMotorState = triggerMotorState(motor.ltMotorForcibly, motor.ltMotorSync);
    motorModule->RightTriggerMotorState = triggerMotorState(motor.rtMotorForcibly, motor.rtMotorSync);

    auto audioModule = std::make_shared<AudioModule>();
    audioModule->AudioEn = audio.audioEnable;
    audioModule->Volume = static_cast<std::uint8_t>(audio.audioVolume);
    audioModule->Mixer = static_cast<std::uint8_t>(audio.audioMixer);
    audioModule->Mute = static_cast<std::uint8_t>(audio.micMute);
    audioModule->Sensitivity = static_cast<std::uint8_t>(audio.micSensitivity);

    auto shiftModule = std::make_shared<ShiftModule>();
    shiftModule->ShiftEn = extend.swapLS2DPad;
    shiftModule->ShiftValue = extend.swapLS2DPad ? 1 : 0;

    auto extendModule = std::make_shared<ExtendModule>();
    extendModule->DpadDiagonalLockEn = extend.dpadDiagonalLockEnable;
    extendModule->XInputABXYLayout = extend.xinputAbxyChange;
    extendModule->SwitchABXYLayout = extend.switchAbxyChange;
    extendModule->PollingRateGear = extend.reportRate;
    extendModule->SensorQuickMode = extend.sensorQuickMode;
    extendModule->StickResolution = reverseResolution(extend.stickResolution);
    extendModule->Reservers = Models::BasicModule::Bytes(ExtendModule::RESERVER_PACKET_LENGTH, 0);
    extendModule->Reservers.back() = static_cast<std::uint8_t>(extend.animationIndex);

    auto basic = std::make_shared<Models::BasicModule>();
    basic->ProfileName = info.ProfileName.value_or(std::string{});
    basic->MotorModule = std::move(motorModule);
    basic->AudioModule = std::move(audioModule);
    basic->ShiftModule = std::move(shiftModule);
    basic->ExtendModule = std::move(extendModule);
    return basic;
}

std::int32_t BasicParser::parseMotorValue(std::int32_t percentage) {
    if (percentage >= 100) return 4;
    if (percentage >= 75) return 3;
    if (percentage >= 50) return 2;
    if (percentage >= 25) return 1;
    return 0;
}

std::int32_t BasicParser::reverseMotorValue(std::int32_t level) {
    if (level >= 4) return 100;
    if (level == 3) return 75;
    if (level == 2) return 50;
    if (level == 1) return 25;
    return 0;
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
