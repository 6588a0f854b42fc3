/*
 * Builds the JSON of one input change, converting both nested states through their own to_json.
 */
#include "Core/Models/KeyStateArgs.h"

#include <nlohmann/json.hpp>

namespace Dravin::Models {

void to_json(nlohmann::ordered_json& json, const KeyStateArgs& args) {
    json = nlohmann::ordered_json::object();
    args.ForEachField([&](const char* name, const auto& value) { json[name] = value; });
}

}  // namespace Dravin::Models
