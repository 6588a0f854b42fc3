#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Dravin::Models {

// A stick position, each axis from -1 to 1 with 0 in the centre; negative x is left,
// negative y is up.
struct StickPoint {
    double x = 0;
    double y = 0;

    StickPoint() = default;
    StickPoint(double x, double y) : x(x), y(y) {}

    template <typename F>
    void ForEachField(F&& field) const {
        field("x", x);
        field("y", y);
    }

    bool operator==(const StickPoint&) const = default;
};

void to_json(nlohmann::ordered_json& json, const StickPoint& point);

}  // namespace Dravin::Models
