#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/Templates/BirchPro/Models/AnimationModel.h"
#include "Core/Profile/Templates/Spruce/Models/ExtendModule1.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

namespace Dravin::Profile::Templates::BirchPro::Models {

using Spruce::Models::ExtendModule1;

// A BirchPro light profile as the page edits it: the image's animations as they are,
// and the pedestal module.
class LightProfileModel final : public Profile::Models::IProfileModel {
public:
    std::int32_t ProfileIndex = 0;
    std::vector<AnimationModel> Animations;
    std::shared_ptr<ExtendModule1> ExtendModule;

    // Beyond the JSON reading rules: a reserve that an `ExtendModule` gives holds exactly 5
    // bytes, otherwise FormatException naming the key; one left null or out reads as none
    // (no bytes), for which a save writes the controller's. Any number of animations is
    // taken; a save writes five. Null `Animations` or ambient `RGBs`, and null entries
    // in them, read as empty ones, which a save completes as it does any absent part.
    static std::shared_ptr<LightProfileModel> FromPageJson(const nlohmann::ordered_json& json);

    // A pedestal module without reserve bytes shows its reserve as null.
    nlohmann::ordered_json ToJson() const override;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        using Architecture::Basic::JsonNull;
        return std::tuple{JsonField("ProfileId", &LightProfileModel::ProfileId),
                          JsonField("ProfileIndex", &LightProfileModel::ProfileIndex),
                          JsonField("Animations", &LightProfileModel::Animations, JsonNull::AsEmpty),
                          JsonField("ExtendModule", &LightProfileModel::ExtendModule)};
    }
};

}  // namespace Dravin::Profile::Templates::BirchPro::Models
