#pragma once

#include <cstdint>

namespace Dravin::Devices {

// Which half of the live input the page's test view shows.
enum class TestingMode : std::int32_t {
    Mapped = 0,
    Original = 1,
};

}  // namespace Dravin::Devices
