#pragma once

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace Dravin::Simulator::Controllers {

// One message the host sent to a controller, as the controller saw it arrive.
struct MessageRecord {
    std::vector<std::uint8_t> Bytes;
    std::uint8_t Type = 0;
    // Real time, also in pump mode.
    std::chrono::steady_clock::time_point Time;
    std::thread::id Thread;
};

}  // namespace Dravin::Simulator::Controllers
