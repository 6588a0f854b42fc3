#pragma once

#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/ProfileNumber.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Dravin::Devices {

// A setting a controller keeps alone in a slot, read and written at its own offsets rather
// than as the slot: its answer is taken as it comes, shown to the page as the slot's
// profile, and a save writes the page's value without comparing it with the controller's.
// Stateless; any thread may call it.
class SettingSlotKind {
public:
    using ProfileNumber = Profile::Templates::Spruce::ProfileNumber;

    virtual ~SettingSlotKind() = default;

    // The page's profile of the setting's bytes, `Length` of them, as the controller sent them.
    virtual std::shared_ptr<const Profile::Models::IProfileModel> FromController(
        std::span<const std::uint8_t> bytes) const = 0;
    // The `Length` bytes a save of the page's profile writes. Throws on a profile that does
    // not read as the setting's model.
    virtual std::vector<std::uint8_t> FromPage(const nlohmann::ordered_json& profile) const = 0;

    const ProfileNumber Slot;
    const std::int32_t Offset;
    const std::int32_t Length;

protected:
    SettingSlotKind(ProfileNumber slot, std::int32_t offset, std::int32_t length)
        : Slot(slot), Offset(offset), Length(length) {}
};

}  // namespace Dravin::Devices
