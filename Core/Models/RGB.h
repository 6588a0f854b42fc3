#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace Dravin::Models {

// A colour as three channel values, 0 to 255 in practice.
struct RGB {
    std::int16_t R = 0;
    std::int16_t G = 0;
    std::int16_t B = 0;

    RGB() = default;
    RGB(std::int16_t r, std::int16_t g, std::int16_t b) : R(r), G(g), B(b) {}

    static RGB FromRgb(std::int16_t r, std::int16_t g, std::int16_t b) { return RGB(r, g, b); }

    // "rgb(r,g,b)".
    std::string ToString() const;

    template <typename F>
    void ForEachField(F&& field) const {
        field("R", R);
        field("G", G);
        field("B", B);
    }

    bool operator==(const RGB&) const = default;
};

// {"R": r, "G": g, "B": b}.
void to_json(nlohmann::ordered_json& json, const RGB& rgb);

}  // namespace Dravin::Models
