#pragma once

#include "Core/Profile/Templates/BirchPro/Models/Modules.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfoOf.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace Dravin::Profile::Templates::BirchPro {

// The 518-byte basic profile image of a BirchPro game profile slot: the base template's
// buttons and order, with the 0..1000 dead zones, 14-byte motion maps and the BirchPro
// settings module. Built from bytes it parses at once (IndexOutOfRangeException when
// they are too short; bytes past 518 are ignored); built empty, every module is absent
// and must be created before Serialize.
class BasicProfileInfo final
    : public Spruce::BasicProfileInfoOf<BasicProfileInfo, Models::BasicModule, Models::TriggerKeyProfile,
                                        Models::StickKeyProfile, Models::SensorModule> {
public:
    // The buttons in image order: the base template's.
    static constexpr auto NORMAL_KEYS = Spruce::BasicProfileInfo::NORMAL_KEYS;

    BasicProfileInfo() = default;
    explicit BasicProfileInfo(Bytes data) : BasicProfileInfoOf(KeepData{}, std::move(data)) { Parse(); }

    // Another image kept beside this one by its user; never read or written here.
    std::shared_ptr<BasicProfileInfo> OrginalProfile;
};
// The rule by which the controller sizes the slot.
static_assert(BasicProfileInfo::GetPacketLength() ==
              static_cast<std::int32_t>(BasicProfileInfo::NORMAL_KEYS.size() + 54) * 7);

}  // namespace Dravin::Profile::Templates::BirchPro
