#pragma once

#include "Core/Profile/Templates/Codec/ModuleField.h"
#include "Core/Profile/Templates/Codec/ModuleListField.h"
#include "Core/Profile/Templates/IDeviceProfile.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/KeyProfile.h"

#include <memory>
#include <utility>
#include <vector>

namespace Dravin::Profile::Templates::Spruce {

// The basic profile image of one game profile slot, as every template lays it out: the
// settings module, one block per button, trigger or pedal, stick and motion mapping, in
// that order. A template names its image `Self`, derived from this with its module types:
//
//     class BasicProfileInfo final
//         : public BasicProfileInfoOf<BasicProfileInfo, BasicModule, TriggerKeyProfile, StickKeyProfile, SensorModule>
//         {
//     public:
//         static constexpr std::array<std::string_view, 20> NORMAL_KEYS{...};
//         BasicProfileInfo() = default;
//         explicit BasicProfileInfo(Bytes data) : BasicProfileInfoOf(KeepData{}, std::move(data)) { Parse(); }
//     };
//
// Every template's buttons are the base KeyProfile blocks; the other blocks are the
// template's. Self gives the buttons in image order as NORMAL_KEYS and, when the
// controller has a touch pad, its keys as TOUCHPAD_KEYS with a TouchKeyProfiles list,
// which the image holds straight after the buttons.
template <typename Self, typename Basic, typename Trigger, typename Stick, typename Sensor>
class BasicProfileInfoOf : public ReversibleModel<Self>, public IDeviceProfile {
public:
    std::shared_ptr<Basic> BasicModule;
    std::vector<std::shared_ptr<Models::KeyProfile>> KeyProfiles;
    std::shared_ptr<Trigger> L2;
    std::shared_ptr<Trigger> R2;
    std::shared_ptr<Trigger> LeftPedal;
    std::shared_ptr<Trigger> RightPedal;
    std::shared_ptr<Stick> Left;
    std::shared_ptr<Stick> Right;
    std::shared_ptr<Stick> Wheel;
    std::shared_ptr<Sensor> Aim;
    std::shared_ptr<Sensor> Tilt;

    static constexpr auto Layout() {
        if constexpr (requires { Self::TOUCHPAD_KEYS; }) {
            return fieldsAfterButtons(
                Codec::NamedModuleList("TouchKeyProfiles", &Self::TouchKeyProfiles, Self::TOUCHPAD_KEYS));
        } else {
            return fieldsAfterButtons();
        }
    }

protected:
    BasicProfileInfoOf() = default;
    BasicProfileInfoOf(ReversibleBaseModel::KeepData tag, ReversibleBaseModel::Bytes data)
        : ReversibleModel<Self>(tag, std::move(data)) {}

private:
    template <typename... ButtonFields>
    static constexpr auto fieldsAfterButtons(ButtonFields... buttonFields) {
        return Codec::Fields(
            Codec::Module("BasicModule", &BasicProfileInfoOf::BasicModule),
            Codec::NamedModuleList("KeyProfiles", &BasicProfileInfoOf::KeyProfiles, Self::NORMAL_KEYS), buttonFields...,
            Codec::NamedModule("L2", &BasicProfileInfoOf::L2), Codec::NamedModule("R2", &BasicProfileInfoOf::R2),
            Codec::NamedModule("LeftPedal", &BasicProfileInfoOf::LeftPedal),
            Codec::NamedModule("RightPedal", &BasicProfileInfoOf::RightPedal),
            Codec::NamedModule("Left", &BasicProfileInfoOf::Left),
            Codec::NamedModule("Right", &BasicProfileInfoOf::Right),
            Codec::NamedModule("Wheel", &BasicProfileInfoOf::Wheel), Codec::Module("Aim", &BasicProfileInfoOf::Aim),
            Codec::Module("Tilt", &BasicProfileInfoOf::Tilt));
    }
};

}  // namespace Dravin::Profile::Templates::Spruce
