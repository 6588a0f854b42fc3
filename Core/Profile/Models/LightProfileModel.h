/*
 * Turns a light profile into JSON: ToJson hands the object to the mapper, which works from
 * JsonFields, and the embedded LED and ExtendSettings bring field lists of their own.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/ExtendSettings.h"
#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/Models/LED.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <tuple>

namespace Dravin::Profile::Models {

// One light profile as the page edits it.
class LightProfileModel final : public IProfileModel {
public:
    std::int32_t ProfileIndex = 0;
    std::optional<Models::LED> LED;
    std::optional<Models::ExtendSettings> ExtendSettings;

    // Overridden in the concrete class so that *this has the type whose JsonFields lists the
    // members below.
    nlohmann::ordered_json ToJson() const override { return Architecture::Basic::JsonMapper::ToJson(*this); }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        // ProfileId is inherited from IProfileModel and has to be listed here to have a key.
        return std::tuple{JsonField("ProfileId", &LightProfileModel::ProfileId),
                          JsonField("ProfileIndex", &LightProfileModel::ProfileIndex),
                          JsonField("LED", &LightProfileModel::LED),
                          JsonField("ExtendSettings", &LightProfileModel::ExtendSettings)};
    }
};

}  // namespace Dravin::Profile::Models
