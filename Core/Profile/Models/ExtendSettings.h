/*
 * Holds the settings a light profile keeps beside its LED section; LightProfileModel embeds it as
 * an optional member. It is a type apart from Extend, which belongs to game profiles.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <cstdint>
#include <tuple>

namespace Dravin::Profile::Models {

// Light-related settings of the charging pedestal and of wireless sleep.
struct ExtendSettings {
    bool AudioReactiveMode = false;
    bool PedestalWakeUpEn = false;
    std::int32_t WrielessSleepTime = 0;

    // Changing a key's spelling changes the JSON, even if the member stays as it is.
    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("AudioReactiveMode", &ExtendSettings::AudioReactiveMode),
                          JsonField("PedestalWakeUpEn", &ExtendSettings::PedestalWakeUpEn),
                          JsonField("WrielessSleepTime", &ExtendSettings::WrielessSleepTime)};
    }
};

}  // namespace Dravin::Profile::Models
