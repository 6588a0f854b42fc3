#pragma once

#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/ProfileNumber.h"
#include "Core/Profile/Templates/IDeviceProfile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace Dravin::Devices {

// What a proxy keeps of a slot it has read: the byte image, kept for the next save (none
// when the page's model is the image itself), and the page's model. Neither changes once
// made; a newer read or save replaces them.
struct SlotEntries {
    std::shared_ptr<Profile::Templates::IDeviceProfile> Image;
    std::shared_ptr<const Profile::Models::IProfileModel> Model;
};

// What a save makes of the page's profile: the model the proxy keeps and the slot's bytes.
struct SavedSlot {
    std::shared_ptr<const Profile::Models::IProfileModel> Model;
    std::vector<std::uint8_t> Image;
};

// How one kind of slot of a profile template goes between the controller's bytes and the
// page: a game profile through its parser, a light profile as its image or through its
// parser. Stateless; any thread may call it.
class ProfileSlotKind {
public:
    using ProfileNumber = Profile::Templates::Spruce::ProfileNumber;

    virtual ~ProfileSlotKind() = default;

    // The entries of `slot` from its cached image, which spans the whole slot.
    virtual SlotEntries FromController(ProfileNumber slot, std::vector<std::uint8_t> bytes) const = 0;
    // The page's profile read as its model and turned into the slot's bytes; `current` is
    // the image last read from the controller, or null. Throws on a profile that does not
    // read as the kind's model.
    virtual SavedSlot FromPage(const nlohmann::ordered_json& profile,
                               const std::shared_ptr<Profile::Templates::IDeviceProfile>& current) const = 0;
    // Whether a change read back before the slot's first whole read adds the slot's entries;
    // otherwise it is dropped, and the whole read brings them.
    virtual bool RefreshAddsMissingEntries() const { return false; }

protected:
    ProfileSlotKind() = default;
};

}  // namespace Dravin::Devices
