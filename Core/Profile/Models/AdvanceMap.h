/*
 * Holds one set of output settings that both StickProfile and MotionProfile embed as an optional
 * member, so a change here alters the JSON of both. JsonFields pairs every member with the key it
 * is stored under.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/MapOutputType.h"
#include "Core/Profile/Models/WheelMapping.h"

#include <cstdint>
#include <optional>
#include <tuple>

namespace Dravin::Profile::Models {

// What a stick or motion mapping is mapped to.
struct AdvanceMap {
    MapOutputType outputType = MapOutputType::Off;
    bool reverseHorizontal = false;
    bool reverseHorizontal_Yaw = false;
    bool reverseVertical = false;
    std::int32_t cross = 0;
    std::int32_t axisRatio = 0;
    std::int32_t mouseDpi = 0;
    // Absent until set, and separate from outputType: choosing Wheel does not create it, so test
    // it before use.
    std::optional<WheelMapping> wheelMapping;
    std::int32_t stickSensitivity = 0;

    // The keys are plain strings: renaming a member leaves the JSON as it was, while a new member
    // needs its own entry.
    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("outputType", &AdvanceMap::outputType),
                          JsonField("reverseHorizontal", &AdvanceMap::reverseHorizontal),
                          JsonField("reverseHorizontal_Yaw", &AdvanceMap::reverseHorizontal_Yaw),
                          JsonField("reverseVertical", &AdvanceMap::reverseVertical),
                          JsonField("cross", &AdvanceMap::cross),
                          JsonField("axisRatio", &AdvanceMap::axisRatio),
                          JsonField("mouseDpi", &AdvanceMap::mouseDpi),
                          JsonField("wheelMapping", &AdvanceMap::wheelMapping),
                          JsonField("stickSensitivity", &AdvanceMap::stickSensitivity)};
    }
};

}  // namespace Dravin::Profile::Models
