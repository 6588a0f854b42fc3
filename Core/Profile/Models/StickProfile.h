/*
 * Combines a stick's raw switch with optional sections for dead zone, curve and output;
 * ProfileModel maps names to these in Sticks.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/AdvanceMap.h"
#include "Core/Profile/Models/Curve.h"
#include "Core/Profile/Models/Deadzone.h"

#include <optional>
#include <tuple>

namespace Dravin::Profile::Models {

// One stick.
struct StickProfile {
    // Does not clear the sections below: they can stay filled in while this is true, and each has
    // its own key.
    bool rawEnabled = false;
    std::optional<Deadzone> deadzone;
    std::optional<Curve> curve;
    std::optional<AdvanceMap> advanceMap;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("rawEnabled", &StickProfile::rawEnabled),
                          JsonField("deadzone", &StickProfile::deadzone), JsonField("curve", &StickProfile::curve),
                          JsonField("advanceMap", &StickProfile::advanceMap)};
    }
};

}  // namespace Dravin::Profile::Models
