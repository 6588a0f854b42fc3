/*
 * Builds the JSON object of one input report by letting ForEachField hand over each name and
 * value, so key order follows that list.
 */
#include "Core/Models/BaseControllerState.h"

#include <nlohmann/json.hpp>

namespace Dravin::Models {

void to_json(nlohmann::ordered_json& json, const BaseControllerState& state) {
    json = nlohmann::ordered_json::object();
    state.ForEachField([&]<typename T>(const char* name, const T& value) {
        if constexpr (std::is_same_v<T, std::optional<RgbMap>>) {
            // Absent colours become an explicit null, so the key is present either way.
            json[name] = value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
        } else {
            json[name] = value;
        }
    });
}

}  // namespace Dravin::Models
