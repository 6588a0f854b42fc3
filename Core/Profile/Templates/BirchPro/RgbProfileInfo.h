#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/Templates/BirchPro/Models/LightProfile.h"
#include "Core/Profile/Templates/Codec/ModuleField.h"
#include "Core/Profile/Templates/IDeviceProfile.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/ExtendModule1.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace Dravin::Profile::Templates::BirchPro {

// The 534-byte image of the light slot: five animations, then the pedestal module. It
// has no configuration-index byte. The light parser shows it as a LightProfileModel.
//
// Built from bytes with `parse`, fewer than 534 bytes fail with IndexOutOfRangeException
// (bytes past 534 are ignored). Writing gives 534 bytes whenever the reserve holds five.
class RgbProfileInfo final : public ReversibleModel<RgbProfileInfo>,
                             public IDeviceProfile,
                             public Profile::Models::IProfileModel {
public:
    RgbProfileInfo() = default;
    RgbProfileInfo(Bytes data, bool parse) : ReversibleModel(KeepData{}, std::move(data)) {
        if (parse) Parse();
    }

    // Not stored in the image.
    std::optional<std::string> ProfileName;
    std::shared_ptr<Models::LightProfile> LightProfile;
    std::shared_ptr<Spruce::Models::ExtendModule1> ExtendModule;

    void Parse() override;

    nlohmann::ordered_json ToJson() const override { return Architecture::Basic::JsonMapper::ToJson(*this); }

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Module("LightProfile", &RgbProfileInfo::LightProfile),
                             Codec::Module("ExtendModule", &RgbProfileInfo::ExtendModule));
    }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("ProfileId", &RgbProfileInfo::ProfileId),
                          JsonField("ProfileName", &RgbProfileInfo::ProfileName),
                          JsonField("ProfileIndex", &RgbProfileInfo::ProfileIndex),
                          JsonField("LightProfile", &RgbProfileInfo::LightProfile),
                          JsonField("ExtendModule", &RgbProfileInfo::ExtendModule)};
    }
};
static_assert(RgbProfileInfo::GetPacketLength() == 534);

}  // namespace Dravin::Profile::Templates::BirchPro
