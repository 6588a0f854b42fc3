#pragma once

#include "Core/Profile/Templates/CedarPro/Models/Modules.h"
#include "Core/Profile/Templates/Codec/ModuleListField.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfoOf.h"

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
class BasicProfileInfo final
    : public Spruce::BasicProfileInfoOf<BasicProfileInfo, Models::BasicModule, Models::TriggerKeyProfile,
                                        Models::StickKeyProfile, Models::SensorModule> {
public:
    // The buttons in image order.
    static constexpr std::array<std::string_view, 26> NORMAL_KEYS{
        "Up",  "Under", "Left",   "Right", "L1",  "R1",  "L3", "R3", "CRO", "CIR", "SQU", "TRI", "PS",
        "Sel", "Sta",   "Camera", "FL1",   "FL2", "FR1", "C1", "C2", "C3",  "C4",  "C5",  "C6",  "C7"};
    // The touch-pad keys in image order.
    static constexpr std::array<std::string_view, 4> TOUCHPAD_KEYS{"TouchPadUp", "TouchPadDown", "TouchPadLeft",
                                                                   "TouchPadRight"};

    BasicProfileInfo() = default;
    explicit BasicProfileInfo(Bytes data) : BasicProfileInfoOf(KeepData{}, std::move(data)) { Parse(); }

    std::vector<std::shared_ptr<Models::KeyProfile>> TouchKeyProfiles;
};
// The rule by which the controller sizes the slot.
static_assert(
    BasicProfileInfo::GetPacketLength() ==
    static_cast<std::int32_t>(BasicProfileInfo::NORMAL_KEYS.size() + BasicProfileInfo::TOUCHPAD_KEYS.size() + 54) * 7);

}  // namespace Dravin::Profile::Templates::CedarPro
