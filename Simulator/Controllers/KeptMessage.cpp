/*
 * Copies a received message into the fixed inline array and hands it back as a record whose bytes
 * are a vector of just the used length.
 */
#include "Simulator/Controllers/KeptMessage.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Dravin::Simulator::Controllers {

KeptMessage::KeptMessage(std::span<const std::uint8_t> bytes, std::uint8_t type,
                         std::chrono::steady_clock::time_point time, std::thread::id thread)
    : type_(type), time_(time), thread_(thread) {
    // Comes before the copy, which would otherwise run past the array.
    if (bytes.size() > Capacity) {
        throw std::length_error("a simulated controller keeps messages of at most " + std::to_string(Capacity) +
                                " bytes; this one has " + std::to_string(bytes.size()));
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
    length_ = static_cast<std::uint8_t>(bytes.size());
}

MessageRecord KeptMessage::Record() const {
    return {{bytes_.begin(), bytes_.begin() + length_}, type_, time_, thread_};
}

}  // namespace Dravin::Simulator::Controllers
