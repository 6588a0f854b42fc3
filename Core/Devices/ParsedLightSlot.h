#pragma once

#include "Core/Devices/ProfileSlotKind.h"

#include <memory>
#include <utility>

namespace Dravin::Devices {

// A light slot whose image (`Image`) is kept for the next save and shown to the page as
// the light model of the template's light parser (`Parser`); `PageModel::FromPageJson`
// reads that model from the page.
template <typename Image, typename Parser, typename PageModel>
class ParsedLightSlot final : public ProfileSlotKind {
public:
    SlotEntries FromController(ProfileNumber slot, std::vector<std::uint8_t> bytes) const override {
        const bool parse = !bytes.empty();
        auto image = std::make_shared<Image>(std::move(bytes), parse);
        image->ProfileIndex = static_cast<std::int32_t>(slot);
        image->ProfileId = ToString(slot);
        Parser parser;
        return {image, parser.ToProfileModel(*image)};
    }

    SavedSlot FromPage(const nlohmann::ordered_json& profile,
                       const std::shared_ptr<Profile::Templates::IDeviceProfile>& current) const override {
        std::shared_ptr<const Profile::Models::IProfileModel> model = PageModel::FromPageJson(profile);
        // A parser per call: its OrginalProfile is this save's, never one left from an earlier one.
        Parser parser;
        parser.OrginalProfile = std::dynamic_pointer_cast<Image>(current);
        const auto image = std::dynamic_pointer_cast<Image>(parser.ToDeviceProfile(*model));
        return {std::move(model), image->Serialize()};
    }

    bool RefreshAddsMissingEntries() const override { return true; }
};

}  // namespace Dravin::Devices
