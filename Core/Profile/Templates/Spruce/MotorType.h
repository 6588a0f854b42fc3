#pragma once

#include <cstdint>

namespace Dravin::Profile::Templates::Spruce {

// Which motors a rumble command drives.
enum class MotorType : std::int32_t {
    None = -1,
    All = 1,
    // The two trigger motors.
    Impulse = 2,
    // The two main motors.
    Vibartion = 3,
};

}  // namespace Dravin::Profile::Templates::Spruce
