#pragma once

#include "Core/Devices/ProfileSlotKind.h"

#include <memory>
#include <utility>

namespace Dravin::Devices {

// A light slot whose image is itself the page's model (`Image` is both): nothing is kept
// beside the model.
template <typename Image>
class RawLightSlot final : public ProfileSlotKind {
public:
    SlotEntries FromController(ProfileNumber slot, std::vector<std::uint8_t> bytes) const override {
        const bool parse = !bytes.empty();
        auto image = std::make_shared<Image>(std::move(bytes), parse);
        image->ProfileIndex = static_cast<std::int32_t>(slot);
        image->ProfileId = ToString(slot);
        return {nullptr, std::move(image)};
    }

    SavedSlot FromPage(const nlohmann::ordered_json& profile,
                       const std::shared_ptr<Profile::Templates::IDeviceProfile>&) const override {
        auto image = Image::FromPageJson(profile);
        auto bytes = image->Serialize();
        return {std::move(image), std::move(bytes)};
    }
};

}  // namespace Dravin::Devices
