#pragma once

#include "Core/Models/BaseControllerState.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <utility>

namespace Dravin::Models {

// One change of a controller's input: the state before and after a report, as
// independent copies.
class KeyStateArgs {
public:
    KeyStateArgs() = default;
    KeyStateArgs(std::string deviceId, BaseControllerState oldState, BaseControllerState newState)
        : deviceId(std::move(deviceId)), oldState(std::move(oldState)), newState(std::move(newState)) {}

    // The decimal text of the controller's instance id.
    std::string deviceId;
    BaseControllerState oldState;
    BaseControllerState newState;

    template <typename F>
    void ForEachField(F&& field) const {
        field("deviceId", deviceId);
        field("oldState", oldState);
        field("newState", newState);
    }
};

void to_json(nlohmann::ordered_json& json, const KeyStateArgs& args);

}  // namespace Dravin::Models
