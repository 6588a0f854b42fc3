#pragma once

#include "Core/Profile/Templates/CedarPro/Models/Modules.h"
#include "Core/Profile/Templates/Codec/ModuleField.h"
#include "Core/Profile/Templates/Codec/ModuleListField.h"
#include "Core/Profile/Templates/IDeviceProfile.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace Dravin::Profile::Templates::CedarPro {

// The 588-byte basic profile image of a CedarPro game profile slot: the base template's
// image with six more buttons (C1 to C7 in place of FR2), four touch-pad keys straight
// after the buttons, and the 0..1000 dead zones and 14-byte motion maps. Built from
// bytes it parses at once (IndexOutOfRangeException when they are too short; bytes past
// 588 are ignored); built empty, every module is absent and must be created before
// Serialize. Unlike the base image it keeps no original image: its parser does.
class BasicProfileInfo final : public ReversibleModel<BasicProfileInfo>, public IDeviceProfile {
public:
    // The buttons in image order.
    static constexpr std::array<std::string_view, 26> NORMAL_KEYS{
        "Up",  "Under", "Left", "Right",  "L1",  "R1",  "L3",  "R3", "CRO", "CIR", "SQU", "TRI", "PS",
        "Sel", "Sta",   "Camera", "FL1", "FL2", "FR1", "C1",  "C2", "C3",  "C4",  "C5",  "C6",  "C7"};
    // The touch-pad keys in image order.
    static constexpr std::array<std::string_view, 4> TOUCHPAD_KEYS{"TouchPadUp", "TouchPadDown", "TouchPadLeft",
                                                                   "TouchPadRight"};

    BasicProfileInfo() = default;
    explicit BasicProfileInfo(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    std::shared_ptr<Models::BasicModule> BasicModule;
    std::vector<std::shared_ptr<Models::KeyProfile>> KeyProfiles;
    std::shared_ptr<Models::TriggerKeyProfile> L2;
    std::shared_ptr<Models::TriggerKeyProfile> R2;
    std::shared_ptr<Models::TriggerKeyProfile> LeftPedal;
    std::shared_ptr<Models::TriggerKeyProfile> RightPedal;
    std::shared_ptr<Models::StickKeyProfile> Left;
    std::shared_ptr<Models::StickKeyProfile> Right;
    std::shared_ptr<Models::StickKeyProfile> Wheel;
    std::shared_ptr<Models::SensorModule> Aim;
    std::shared_ptr<Models::SensorModule> Tilt;
    std::vector<std::shared_ptr<Models::KeyProfile>> TouchKeyProfiles;

    static constexpr auto Layout() {
        return Codec::Fields(
            Codec::Module("BasicModule", &BasicProfileInfo::BasicModule),
            Codec::NamedModuleList("KeyProfiles", &BasicProfileInfo::KeyProfiles, NORMAL_KEYS),
            Codec::NamedModuleList("TouchKeyProfiles", &BasicProfileInfo::TouchKeyProfiles, TOUCHPAD_KEYS),
            Codec::NamedModule("L2", &BasicProfileInfo::L2),
            Codec::NamedModule("R2", &BasicProfileInfo::R2),
            Codec::NamedModule("LeftPedal", &BasicProfileInfo::LeftPedal),
            Codec::NamedModule("RightPedal", &BasicProfileInfo::RightPedal),
            Codec::NamedModule("Left", &BasicProfileInfo::Left),
            Codec::NamedModule("Right", &BasicProfileInfo::Right),
            Codec::NamedModule("Wheel", &BasicProfileInfo::Wheel),
            Codec::Module("Aim", &BasicProfileInfo::Aim),
            Codec::Module("Tilt", &BasicProfileInfo::Tilt));
    }
};
// The rule by which the controller sizes the slot.
static_assert(BasicProfileInfo::GetPacketLength() ==
              static_cast<std::int32_t>(BasicProfileInfo::NORMAL_KEYS.size() + BasicProfileInfo::TOUCHPAD_KEYS.size() +
                                        54) *
                  7);

}  // namespace Dravin::Profile::Templates::CedarPro
