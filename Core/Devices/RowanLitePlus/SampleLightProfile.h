/*
 * Carries the sleep value between SleepSetting and the page, with one field list naming the JSON
 * members.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/IProfileModel.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <tuple>

namespace Dravin::Devices::RowanLitePlus {

// The light sleep setting, the one light value the controller keeps: one byte at 503 of
// slot 32.
class SampleLightProfile final : public Profile::Models::IProfileModel {
public:
    std::int32_t ProfileIndex = 0;
    // A value read from the controller is 0 to 255. One from the page can be wider, and
    // SleepSetting keeps its low byte on a save.
    std::int32_t SleepTime = 0;

    nlohmann::ordered_json ToJson() const override { return Architecture::Basic::JsonMapper::ToJson(*this); }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        // ProfileId is inherited from the model base, the other two are declared here.
        return std::tuple{JsonField("ProfileId", &SampleLightProfile::ProfileId),
                          JsonField("ProfileIndex", &SampleLightProfile::ProfileIndex),
                          JsonField("SleepTime", &SampleLightProfile::SleepTime)};
    }
};

}  // namespace Dravin::Devices::RowanLitePlus
