/*
 * Holds a curve's numbers and optional points, used by sticks, triggers and motion mappings alike.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/Point.h"

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace Dravin::Profile::Models {

// A response curve.
struct Curve {
    std::int32_t type = 0;
    std::int32_t curvature = 0;
    // Absent and empty are two states: no list at all, or a list without points. Test for presence
    // before looping over it.
    std::optional<std::vector<Point>> points;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("type", &Curve::type), JsonField("curvature", &Curve::curvature),
                          JsonField("points", &Curve::points)};
    }
};

}  // namespace Dravin::Profile::Models
