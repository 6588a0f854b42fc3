/*
 * Groups plain values for the audio entry of BasicInfo; a default object has audio disabled and
 * every number at zero.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <cstdint>
#include <tuple>

namespace Dravin::Profile::Models {

// Headset audio settings.
struct Audio {
    bool audioEnable = false;
    std::int32_t audioVolume = 0;
    std::int32_t audioMixer = 0;
    // Is a number, unlike audioEnable, so its starting value is 0 and not false.
    std::int32_t micMute = 0;
    std::int32_t micSensitivity = 0;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("audioEnable", &Audio::audioEnable), JsonField("audioVolume", &Audio::audioVolume),
                          JsonField("audioMixer", &Audio::audioMixer), JsonField("micMute", &Audio::micMute),
                          JsonField("micSensitivity", &Audio::micSensitivity)};
    }
};

}  // namespace Dravin::Profile::Models
