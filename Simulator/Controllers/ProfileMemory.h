#pragma once

#include "Simulator/Controllers/ControllerModel.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace Dravin::Simulator::Controllers {

// A controller's profile store: one byte image per slot (profiles 1 to 5 and the light
// slot 32), addressed in controller offsets. Reads and writes outside a slot touch only
// the part inside it, so stray offsets from the host never fault the controller.
class ProfileMemory {
public:
    static constexpr std::uint8_t LightSlot = 32;

    // Slots of the model's lengths, each filled with a pattern of its own (see PatternByte).
    explicit ProfileMemory(const ControllerModel& model);

    // `length` bytes from `offset`; zeros for what lies outside the slot.
    std::vector<std::uint8_t> Read(std::uint8_t slot, std::size_t offset, std::size_t length) const;
    // Stores the bytes that fall inside the slot.
    void Write(std::uint8_t slot, std::size_t offset, std::span<const std::uint8_t> data);

    std::size_t SlotLength(std::uint8_t slot) const;
    const std::vector<std::uint8_t>& Slot(std::uint8_t slot) const;

    // The initial byte at `offset` of `slot`.
    static std::uint8_t PatternByte(std::uint8_t slot, std::size_t offset);

private:
    std::map<std::uint8_t, std::vector<std::uint8_t>> slots_;
};

}  // namespace Dravin::Simulator::Controllers
