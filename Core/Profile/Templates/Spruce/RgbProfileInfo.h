#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/Templates/Codec/ModuleField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/IDeviceProfile.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/ExtendModule1.h"
#include "Core/Profile/Templates/Spruce/Models/LightProfile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace Dravin::Profile::Templates::Spruce {

// The 511-byte image of the light slot. It has no parser: the image itself goes to the
// page as JSON and comes back from it, so its JSON form (member names, declared order) is
// part of the page contract.
//
// Built from bytes with `parse`, fewer than 511 bytes fail with IndexOutOfRangeException
// (bytes past 511 are ignored). Serialize writes whatever the modules hold, so a light
// profile from the page is read with FromPageJson, which refuses any other shape.
class RgbProfileInfo final : public ReversibleModel<RgbProfileInfo>,
                             public IDeviceProfile,
                             public Profile::Models::IProfileModel {
public:
    static constexpr std::int32_t RGB_CONFIG_FILE_INDEX_PACKET_LENGTH = 1;

    RgbProfileInfo() = default;
    RgbProfileInfo(Bytes data, bool parse) : ReversibleModel(KeepData{}, std::move(data)) {
        if (parse) Parse();
    }

    // A light profile as the page sends it. Beyond the JSON reading rules, the profile
    // must have the image's shape: both modules, exactly 4 animations of 8 keyframes of 5
    // colours each, and 5 reserve bytes; otherwise FormatException naming the key.
    static std::shared_ptr<RgbProfileInfo> FromPageJson(const nlohmann::ordered_json& json);

    // Not stored in the image.
    std::optional<std::string> ProfileName;
    std::int32_t RgbConfigIndex = 0;
    std::shared_ptr<Models::LightProfile> LightProfile;
    std::shared_ptr<Models::ExtendModule1> ExtendModule;

    void Parse() override;

    nlohmann::ordered_json ToJson() const override { return Architecture::Basic::JsonMapper::ToJson(*this); }

    static constexpr auto Layout() {
        return Codec::Fields(Codec::LowByte("RgbConfigIndex", &RgbProfileInfo::RgbConfigIndex),
                             Codec::Module("LightProfile", &RgbProfileInfo::LightProfile),
                             Codec::Module("ExtendModule", &RgbProfileInfo::ExtendModule));
    }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("ProfileId", &RgbProfileInfo::ProfileId),
                          JsonField("ProfileName", &RgbProfileInfo::ProfileName),
                          JsonField("ProfileIndex", &RgbProfileInfo::ProfileIndex),
                          JsonField("RgbConfigIndex", &RgbProfileInfo::RgbConfigIndex),
                          JsonField("LightProfile", &RgbProfileInfo::LightProfile),
                          JsonField("ExtendModule", &RgbProfileInfo::ExtendModule)};
    }
};
static_assert(RgbProfileInfo::GetPacketLength() == 511);

}  // namespace Dravin::Profile::Templates::Spruce
