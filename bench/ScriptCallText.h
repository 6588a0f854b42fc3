#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

// A call of the page's entry function with `size` bytes of script: two-space indented JSON,
// as the host page writes a payload.
inline std::string ScriptCallOfSize(std::size_t size) {
    const std::string prefix = "window.vueApp.sendFromBackend(\"GamepadStateChanged\",";
    nlohmann::ordered_json state = nlohmann::ordered_json::object();
    for (int i = 0; prefix.size() + state.dump(2).size() + 1 < size - 40; ++i) {
        state["Key" + std::to_string(i)] = {{"IsPressed", i % 3 == 0}, {"Value", i * 7 % 256}};
    }
    return prefix + state.dump(2) + ")";
}
