#pragma once

#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/MessageRecord.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>

namespace Dravin::Simulator::Controllers {

// A received message as a controller keeps it: its bytes inline, since the host sends at most
// D4XDevice::MessageLength of them, so a ring of these is all its memory at once and
// taking a message allocates nothing.
class KeptMessage {
public:
    static constexpr std::size_t Capacity = Platform::Accessory::D4XDevice::MessageLength;
    static_assert(Capacity <= 0xFF, "the length is kept in one byte");

    KeptMessage() = default;
    // Throws std::length_error for a message longer than Capacity.
    KeptMessage(std::span<const std::uint8_t> bytes, std::uint8_t type, std::chrono::steady_clock::time_point time,
                std::thread::id thread);

    std::span<const std::uint8_t> Bytes() const { return {bytes_.data(), length_}; }
    std::uint8_t Type() const { return type_; }
    MessageRecord Record() const;

private:
    std::array<std::uint8_t, Capacity> bytes_{};
    std::uint8_t length_ = 0;
    std::uint8_t type_ = 0;
    std::chrono::steady_clock::time_point time_{};
    std::thread::id thread_{};
};

}  // namespace Dravin::Simulator::Controllers
