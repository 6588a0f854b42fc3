#pragma once

#include <cstdint>
#include <string>

namespace Dravin::Models {

// How a controller of a mode is connected: directly, or through the model's dongle.
enum class ConnectionType : std::int32_t {
    Wired = 0,
    Wireless = 1,
};

// The member's name, as the page receives it; the decimal value for a number that names no member.
std::string ToString(ConnectionType type);

}  // namespace Dravin::Models
