#pragma once

#include "Core/Architecture/Basic/JsonField.h"

#include <cstdint>
#include <tuple>

namespace Dravin::Devices {

// The payload of "setLightStatus": whether the page plays the light animation, and its frame.
struct LightState {
    bool isPlaying = false;
    std::int32_t frameIndex = 0;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("isPlaying", &LightState::isPlaying),
                          JsonField("frameIndex", &LightState::frameIndex)};
    }
};

}  // namespace Dravin::Devices
