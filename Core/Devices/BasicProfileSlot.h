#pragma once

#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Devices/ProfileSlotKind.h"
#include "Core/Profile/Models/ProfileModel.h"

#include <memory>
#include <utility>

namespace Dravin::Devices {

// A game profile slot: the template's basic image (`Image`), shown to the page as a
// ProfileModel by the template's basic parser (`Parser`).
template <typename Image, typename Parser>
class BasicProfileSlot final : public ProfileSlotKind {
public:
    SlotEntries FromController(ProfileNumber slot, std::vector<std::uint8_t> bytes) const override {
        auto image = std::make_shared<Image>(std::move(bytes));
        image->ProfileIndex = static_cast<std::int32_t>(slot);
        // A parser per call: its OrginalProfile is per save, and calls come from several threads.
        Parser parser;
        return {image, parser.ToProfileModel(*image)};
    }

    SavedSlot FromPage(const nlohmann::ordered_json& profile,
                       const std::shared_ptr<Profile::Templates::IDeviceProfile>& current) const override {
        auto model = std::make_shared<Profile::Models::ProfileModel>(
            Architecture::Basic::JsonMapper::FromJson<Profile::Models::ProfileModel>(profile));
        Parser parser;
        parser.OrginalProfile = std::dynamic_pointer_cast<Image>(current);
        const auto image = std::dynamic_pointer_cast<Image>(parser.ToDeviceProfile(*model));
        return {std::move(model), image->Serialize()};
    }
};

}  // namespace Dravin::Devices
