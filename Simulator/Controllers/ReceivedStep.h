#pragma once

#include "Simulator/Controllers/MemoryEdit.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace Dravin::Simulator::Controllers {

// Something the controller does of its own accord once the host has sent a message that
// begins with `Message`: an edit announced with its change notice, or else a selection
// announced with "0F 30". It runs `Delay` after that message arrived.
struct ReceivedStep {
    std::vector<std::uint8_t> Message;
    std::chrono::milliseconds Delay{0};
    std::optional<MemoryEdit> Edit;
    // The slot selected when there is no edit.
    std::uint8_t Select = 0;
};

}  // namespace Dravin::Simulator::Controllers
