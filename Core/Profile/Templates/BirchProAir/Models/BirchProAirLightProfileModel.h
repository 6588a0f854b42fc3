/*
 * Carries the light settings between the page's JSON and RgbProfileParser, which fills it from an
 * image and reads it back into one. The field list drives the JSON conversion.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/Templates/BirchProAir/Models/LED.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <tuple>

namespace Dravin::Profile::Templates::BirchProAir::Models {

// The BirchProAir family's light profile as the page edits it.
class BirchProAirLightProfileModel final : public Profile::Models::IProfileModel {
public:
    std::int32_t ProfileIndex = 0;
    // Starts engaged because RgbProfileParser::ToProfileModel fills it without creating it. It can
    // still be empty, so the way back checks it first.
    std::optional<Models::LED> LED = Models::LED{};

    nlohmann::ordered_json ToJson() const override { return Architecture::Basic::JsonMapper::ToJson(*this); }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        // ProfileId is inherited, so it has to be listed here with the class's own fields to reach
        // the JSON.
        return std::tuple{JsonField("ProfileId", &BirchProAirLightProfileModel::ProfileId),
                          JsonField("ProfileIndex", &BirchProAirLightProfileModel::ProfileIndex),
                          JsonField("LED", &BirchProAirLightProfileModel::LED)};
    }
};

}  // namespace Dravin::Profile::Templates::BirchProAir::Models
