#pragma once

#include "Core/Profile/Templates/Spruce/BasicProfileInfoOf.h"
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

namespace Dravin::Profile::Templates::Spruce {

// The 480-byte basic profile image of one game profile slot. Built from bytes it parses
// at once (IndexOutOfRangeException when they are too short; bytes past 480 are ignored);
// built empty, every module is absent and must be created before Serialize.
class BasicProfileInfo final
    : public BasicProfileInfoOf<BasicProfileInfo, Models::BasicModule, Models::TriggerKeyProfile,
                                Models::StickKeyProfile, Models::SensorModule> {
public:
    // The buttons in image order.
    static constexpr std::array<std::string_view, 20> NORMAL_KEYS{"Up",  "Under",  "Left", "Right", "L1",  "R1", "L3",
                                                                  "R3",  "CRO",    "CIR",  "SQU",   "TRI", "PS", "Sel",
                                                                  "Sta", "Camera", "FL1",  "FL2",   "FR1", "FR2"};

    BasicProfileInfo() = default;
    explicit BasicProfileInfo(Bytes data) : BasicProfileInfoOf(KeepData{}, std::move(data)) { Parse(); }

    // Another image kept beside this one by its user; never read or written here.
    std::shared_ptr<BasicProfileInfo> OrginalProfile;
};
static_assert(BasicProfileInfo::GetPacketLength() ==
              static_cast<std::int32_t>(BasicProfileInfo::NORMAL_KEYS.size()) * 7 + 340);

}  // namespace Dravin::Profile::Templates::Spruce
