#pragma once

#include "Core/Profile/Models/Audio.h"
#include "Core/Profile/Models/BasicInfo.h"
#include "Core/Profile/Models/Extend.h"
#include "Core/Profile/Models/Motor.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Templates/Spruce/Models/BasicModule.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// The settings every template's basic module holds alike: the name, the motors (stored as
// percentages, shown as levels 0..4), audio, the shift swap, and the extension module's
// d-pad lock, ABXY layouts, report rate and stick resolution (shown as 4 - value). Each
// template's BasicParser converts the rest of its extension module.
class BasicSettings {
public:
    // InvalidOperationException when the basic module or one of its modules is missing.
    template <typename Extend>
    static Profile::Models::BasicInfo ToAppModel(const std::shared_ptr<Models::BasicModuleOf<Extend>>& basic);
    // A basic module with a new extension module holding the shared fields.
    // InvalidOperationException when BasicInfo or its motor, audio or extend part is missing.
    template <typename Extend>
    static std::shared_ptr<Models::BasicModuleOf<Extend>> ToDeviceModel(const Profile::Models::ProfileModel& model);

    // 100 or more -> 4, 75.. -> 3, 50.. -> 2, 25.. -> 1, below 25 -> 0.
    static std::int32_t parseMotorValue(std::int32_t percentage);
    // 4 or more -> 100, 3 -> 75, 2 -> 50, 1 -> 25, below 1 -> 0.
    static std::int32_t reverseMotorValue(std::int32_t level);
    // 4 - value both ways, wrapping like the 32-bit integer it is (the page may send any
    // number; the image's write refuses what does not fit).
    static std::int32_t reverseResolution(std::int32_t value);

private:
    static Profile::Models::Motor motorOf(const Models::SubModules::MotorModule& module);
    static Profile::Models::Audio audioOf(const Models::SubModules::AudioModule& module);
    static std::shared_ptr<Models::SubModules::MotorModule> motorModuleOf(const Profile::Models::Motor& motor);
    static std::shared_ptr<Models::SubModules::AudioModule> audioModuleOf(const Profile::Models::Audio& audio);
    static std::shared_ptr<Models::SubModules::ShiftModule> shiftModuleOf(bool swapLS2DPad);
};

template <typename Extend>
Profile::Models::BasicInfo BasicSettings::ToAppModel(const std::shared_ptr<Models::BasicModuleOf<Extend>>& basic) {
    const auto& module = Required(basic, "BasicModule");
    const auto& motor = Required(module.MotorModule, "MotorModule");
    const auto& audio = Required(module.AudioModule, "AudioModule");
    const auto& shift = Required(module.ShiftModule, "ShiftModule");
    const auto& extend = Required(module.ExtendModule, "ExtendModule");

    Profile::Models::BasicInfo info;
    info.ProfileName = module.ProfileName;
    info.motor = motorOf(motor);
    info.audio = audioOf(audio);
    info.extend = Profile::Models::Extend{
        .swapLS2DPad = shift.ShiftEn && shift.ShiftValue == 1,
        .dpadDiagonalLockEnable = extend.DpadDiagonalLockEn,
        .xinputAbxyChange = extend.XInputABXYLayout,
        .switchAbxyChange = extend.SwitchABXYLayout,
        .reportRate = extend.PollingRateGear,
        .stickResolution = reverseResolution(extend.StickResolution),
    };
    return info;
}

template <typename Extend>
std::shared_ptr<Models::BasicModuleOf<Extend>> BasicSettings::ToDeviceModel(
    const Profile::Models::ProfileModel& model) {
    const auto& info = Required(model.BasicInfo, "BasicInfo");
    const auto& motor = Required(info.motor, "BasicInfo.motor");
    const auto& audio = Required(info.audio, "BasicInfo.audio");
    const auto& extend = Required(info.extend, "BasicInfo.extend");

    auto extendModule = std::make_shared<Extend>();
    extendModule->DpadDiagonalLockEn = extend.dpadDiagonalLockEnable;
    extendModule->XInputABXYLayout = extend.xinputAbxyChange;
    extendModule->SwitchABXYLayout = extend.switchAbxyChange;
    extendModule->PollingRateGear = extend.reportRate;
    extendModule->StickResolution = reverseResolution(extend.stickResolution);

    auto basic = std::make_shared<Models::BasicModuleOf<Extend>>();
    basic->ProfileName = info.ProfileName.value_or(std::string{});
    basic->MotorModule = motorModuleOf(motor);
    basic->AudioModule = audioModuleOf(audio);
    basic->ShiftModule = shiftModuleOf(extend.swapLS2DPad);
    basic->ExtendModule = std::move(extendModule);
    return basic;
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
