/*
 * Holds one x and y pair in whole numbers; Curve lists these in its points, and a default point
 * sits at 0, 0.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <cstdint>
#include <tuple>

namespace Dravin::Profile::Models {

// One point of a response curve.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("x", &Point::x), JsonField("y", &Point::y)};
    }
};

}  // namespace Dravin::Profile::Models
