/*
 * Describes one motion mapping as numbers plus optional trigger key, dead zone, curve and output
 * sections; ProfileModel keeps these in its Motion map under string keys. StickProfile uses the
 * same three section types, so a change to one of them reaches both.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/AdvanceMap.h"
#include "Core/Profile/Models/Curve.h"
#include "Core/Profile/Models/Deadzone.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace Dravin::Profile::Models {

// One motion-sensor mapping.
struct MotionProfile {
    std::int32_t outputTriggerRange = 0;
    std::int32_t mappingType = 0;
    std::int32_t orientation = 0;
    // Absent when no key name is given; an empty string is a different, present value.
    std::optional<std::string> triggerKey;
    std::int32_t activateBehavior = 0;
    std::optional<Deadzone> deadzone;
    std::optional<Curve> curve;
    // A missing map is one state, a present map whose outputType is Off another; code reading this
    // must handle both.
    std::optional<AdvanceMap> advanceMap;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("outputTriggerRange", &MotionProfile::outputTriggerRange),
                          JsonField("mappingType", &MotionProfile::mappingType),
                          JsonField("orientation", &MotionProfile::orientation),
                          JsonField("triggerKey", &MotionProfile::triggerKey),
                          JsonField("activateBehavior", &MotionProfile::activateBehavior),
                          JsonField("deadzone", &MotionProfile::deadzone),
                          JsonField("curve", &MotionProfile::curve),
                          JsonField("advanceMap", &MotionProfile::advanceMap)};
    }
};

}  // namespace Dravin::Profile::Models
