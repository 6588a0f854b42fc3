#pragma once

#include <cstdint>
#include <vector>

namespace Dravin::Simulator::Controllers {

// Bytes written into one slot of a controller's memory, as its user would on the device.
struct MemoryEdit {
    std::uint8_t Slot = 1;
    std::uint16_t Offset = 0;
    std::vector<std::uint8_t> Bytes;
};

}  // namespace Dravin::Simulator::Controllers
