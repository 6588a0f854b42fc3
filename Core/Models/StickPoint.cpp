/*
 * Converts a stick position to a JSON object with x before y, the order ForEachField gives.
 */
#include "Core/Models/StickPoint.h"

#include <nlohmann/json.hpp>

namespace Dravin::Models {

void to_json(nlohmann::ordered_json& json, const StickPoint& point) {
    json = nlohmann::ordered_json::object();
    point.ForEachField([&](const char* name, const auto& value) { json[name] = value; });
}

}  // namespace Dravin::Models
