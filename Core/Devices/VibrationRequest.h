#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Profile/Templates/Spruce/MotorType.h"

#include <cstdint>
#include <tuple>

namespace Dravin::Devices {

// The payload of "vibration": which motors, their strengths from 0 to 1 and how long, in
// milliseconds.
struct VibrationRequest {
    Profile::Templates::Spruce::MotorType motorType = Profile::Templates::Spruce::MotorType::None;
    double left = 0;
    double right = 0;
    std::int32_t duration = 0;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("motorType", &VibrationRequest::motorType),
                          JsonField("left", &VibrationRequest::left), JsonField("right", &VibrationRequest::right),
                          JsonField("duration", &VibrationRequest::duration)};
    }
};

}  // namespace Dravin::Devices
