/*
 * Converts one set of controls to a JSON object, with the computed stick directions beside the
 * stored fields.
 */
#include "Core/Models/KeyState.h"

#include <nlohmann/json.hpp>

namespace Dravin::Models {

void to_json(nlohmann::ordered_json& json, const KeyState& state) {
    json = nlohmann::ordered_json::object();
    state.ForEachField([&](const char* name, const auto& value) { json[name] = value; });
}

}  // namespace Dravin::Models
