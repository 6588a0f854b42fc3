#pragma once

#include <cstdint>

namespace Dravin::Profile::Models {

// What a stick or motion mapping outputs; the page sees the number.
enum class MapOutputType : std::int32_t {
    Off = 0,
    Left = 1,
    Right = 2,
    Wheel = 3,
    Mouse = 4,
};

}  // namespace Dravin::Profile::Models
