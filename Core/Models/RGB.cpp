/*
 * Gives a colour its two output forms, CSS-like text and a JSON object.
 */
#include "Core/Models/RGB.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Dravin::Models {

// Channels are printed unclamped: 300 stays 300.
std::string RGB::ToString() const { return fmt::format("rgb({},{},{})", R, G, B); }

void to_json(nlohmann::ordered_json& json, const RGB& rgb) {
    json = nlohmann::ordered_json::object();
    rgb.ForEachField([&](const char* name, const auto& value) { json[name] = value; });
}

}  // namespace Dravin::Models
