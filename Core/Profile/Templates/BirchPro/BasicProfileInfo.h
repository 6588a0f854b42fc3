#pragma once

#include "Core/Profile/Templates/BirchPro/Models/Modules.h"
#include "Core/Profile/Templates/Codec/ModuleField.h"
#include "Core/Profile/Templates/Codec/ModuleListField.h"
#include "Core/Profile/Templates/IDeviceProfile.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Dravin::Profile::Templates::BirchPro {

// The 518-byte basic profile image of a BirchPro game profile slot: the base template's
// buttons and order, with the 0..1000 dead zones, 14-byte motion maps and the BirchPro
// settings module. Built from bytes it parses at once (IndexOutOfRangeException when
// they are too short; bytes past 518 are ignored); built empty, every module is absent
// and must be created before Serialize.
class BasicProfileInfo final : public ReversibleModel<BasicProfileInfo>, public IDeviceProfile {
public:
    // The buttons in image order: the base template's.
    static constexpr auto NORMAL_KEYS = Spruce::BasicProfileInfo::NORMAL_KEYS;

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
// The rule by which the controller sizes the slot.
static_assert(BasicProfileInfo::GetPacketLength() ==
              static_cast<std::int32_t>(BasicProfileInfo::NORMAL_KEYS.size() + 54) * 7);

}  // namespace Dravin::Profile::Templates::BirchPro
