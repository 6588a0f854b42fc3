/*
 * Turns motor, audio and shift values into their app form and back for the ToAppModel and
 * ToDeviceModel templates in the header, which check that each part exists before calling here. No
 * state is kept between calls. Motor strength passes through five steps, so a percentage between
 * two steps comes back lower after a round trip.
 */
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BasicSettings.h"

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

using namespace Models::SubModules;

namespace {

constexpr std::int32_t maxStickResolution = 4;

// 1 forcibly, 2 in sync, 0 neither.
std::int32_t triggerMotorState(bool forcibly, bool sync) { return forcibly ? 1 : sync ? 2 : 0; }

}  // namespace

// The thresholds are tested from the highest down, so the first match is the largest step reached:
// 80 fails the test for 100 and gives 3. Negative input falls through to 0.
std::int32_t BasicSettings::parseMotorValue(std::int32_t percentage) {
    if (percentage >= 100) return 4;
    if (percentage >= 75) return 3;
    if (percentage >= 50) return 2;
    if (percentage >= 25) return 1;
    return 0;
}

// Returns the lowest percentage of each step, so parseMotorValue gives the same level back for 0
// to 4. A stored 80 reads as 3 and is written as 75.
std::int32_t BasicSettings::reverseMotorValue(std::int32_t level) {
    if (level >= 4) return 100;
    if (level == 3) return 75;
    if (level == 2) return 50;
    if (level == 1) return 25;
    return 0;
}

std::int32_t BasicSettings::reverseResolution(std::int32_t value) {
    // Unsigned subtraction wraps, where signed overflow would be undefined. A value of 1 gives 3
    // and 3 gives 1 again.
    const std::uint32_t difference = static_cast<std::uint32_t>(maxStickResolution) - static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(difference);
}

Profile::Models::Motor BasicSettings::motorOf(const MotorModule& motor) {
    // A trigger state other than 1 or 2 leaves both of that trigger's flags false, so it is
    // written back as 0.
    return Profile::Models::Motor{
        .leftMotor = parseMotorValue(motor.LeftMotorValue),
        .rightMotor = parseMotorValue(motor.RightMotorValue),
        .ltMotor = parseMotorValue(motor.LeftTriggerMotorValue),
        .rtMotor = parseMotorValue(motor.RightTriggerMotorValue),
        .ltMotorForcibly = motor.LeftTriggerMotorState == 1,
        .ltMotorSync = motor.LeftTriggerMotorState == 2,
        .rtMotorForcibly = motor.RightTriggerMotorState == 1,
        .rtMotorSync = motor.RightTriggerMotorState == 2,
    };
}

Profile::Models::Audio BasicSettings::audioOf(const AudioModule& audio) {
    return Profile::Models::Audio{
        .audioEnable = audio.AudioEn,
        .audioVolume = audio.Volume,
        .audioMixer = audio.Mixer,
        .micMute = audio.Mute,
        .micSensitivity = audio.Sensitivity,
    };
}

std::shared_ptr<MotorModule> BasicSettings::motorModuleOf(const Profile::Models::Motor& motor) {
    auto module = std::make_shared<MotorModule>();
    module->LeftMotorValue = reverseMotorValue(motor.leftMotor);
    module->RightMotorValue = reverseMotorValue(motor.rightMotor);
    module->LeftTriggerMotorValue = reverseMotorValue(motor.ltMotor);
    module->RightTriggerMotorValue = reverseMotorValue(motor.rtMotor);
    // The forcibly flag is tested first, so when both flags are set the state is 1 and the next
    // read shows sync as off.
    module->LeftTriggerMotorState = triggerMotorState(motor.ltMotorForcibly, motor.ltMotorSync);
    module->RightTriggerMotorState = triggerMotorState(motor.rtMotorForcibly, motor.rtMotorSync);
    return module;
}

std::shared_ptr<AudioModule> BasicSettings::audioModuleOf(const Profile::Models::Audio& audio) {
    auto module = std::make_shared<AudioModule>();
    module->AudioEn = audio.audioEnable;
    // These casts keep only the low byte, so 300 would be stored as 44.
    module->Volume = static_cast<std::uint8_t>(audio.audioVolume);
    module->Mixer = static_cast<std::uint8_t>(audio.audioMixer);
    module->Mute = static_cast<std::uint8_t>(audio.micMute);
    module->Sensitivity = static_cast<std::uint8_t>(audio.micSensitivity);
    return module;
}

std::shared_ptr<ShiftModule> BasicSettings::shiftModuleOf(bool swapLS2DPad) {
    auto module = std::make_shared<ShiftModule>();
    // Both fields are set together because ToAppModel reports the swap only when ShiftEn is true
    // and ShiftValue is 1.
    module->ShiftEn = swapLS2DPad;
    module->ShiftValue = swapLS2DPad ? 1 : 0;
    return module;
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
