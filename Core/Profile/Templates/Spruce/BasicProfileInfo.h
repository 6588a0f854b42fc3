#pragma once

#include "Core/Profile/Templates/Codec/ModuleField.h"
#include "Core/Profile/Templates/Codec/ModuleListField.h"
#include "Core/Profile/Templates/IDeviceProfile.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/BasicModule.h"
#include "Core/Profile/Templates/Spruce/Models/KeyProfile.h"
#include "Core/Profile/Templates/Spruce/Models/SensorModule.h"
#include "Core/Profile/Templates/Spruce/Models/StickKeyProfile.h"
#include "Core/Profile/Templates/Spruce/Models/TriggerKeyProfile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace Dravin::Profile::Templates::Spruce {

// The 480-byte basic profile image of one game profile slot: name and settings, then one
// block per button, trigger or pedal, stick and motion mapping. Built from bytes it parses
// at once (IndexOutOfRangeException when they are too short; bytes past 480 are ignored);
// built empty, every module is absent and must be created before Serialize.
class BasicProfileInfo final : public ReversibleModel<BasicProfileInfo>, public IDeviceProfile {
public:
    // The buttons in image order.
    static constexpr std::array<std::string_view, 20> NORMAL_KEYS{"Up",  "Under",  "Left", "Right", "L1",  "R1", "L3",
                                                                  "R3",  "CRO",    "CIR",  "SQU",   "TRI", "PS", "Sel",
                                                                  "Sta", "Camera", "FL1",  "FL2",   "FR1", "FR2"};

    BasicProfileInfo() = default;
    explicit BasicProfileInfo(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    // Another image kept beside this one by its user; never read or written here.
    std::shared_ptr<BasicProfileInfo> OrginalProfile;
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

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Module("BasicModule", &BasicProfileInfo::BasicModule),
                             Codec::NamedModuleList("KeyProfiles", &BasicProfileInfo::KeyProfiles, NORMAL_KEYS),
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
static_assert(BasicProfileInfo::GetPacketLength() ==
              static_cast<std::int32_t>(BasicProfileInfo::NORMAL_KEYS.size()) * 7 + 340);

}  // namespace Dravin::Profile::Templates::Spruce
