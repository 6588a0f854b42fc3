/*
 * Builds the slot images once at construction and afterwards only overwrites bytes in place, so a
 * slot's length never changes. Reads and writes look the slot up and clip to its image; for a slot
 * the model lacks, a read gives zeros and a write is dropped.
 */
#include "Simulator/Controllers/ProfileMemory.h"

#include <algorithm>

namespace Dravin::Simulator::Controllers {

namespace {

// Slot returns a reference, so the empty image for an absent slot has to outlive the call.
const std::vector<std::uint8_t> missingSlot;

}  // namespace

ProfileMemory::ProfileMemory(const ControllerModel& model) {
    auto fill = [this](std::uint8_t slot, std::size_t length) {
        auto& image = slots_[slot];
        image.resize(length);
        for (std::size_t i = 0; i < length; ++i) image[i] = PatternByte(slot, i);
    };
    for (std::uint8_t slot = 1; slot <= 5; ++slot) fill(slot, model.ProfileLength);
    if (model.LightLength > 0) fill(LightSlot, model.LightSlotLength());
}

std::vector<std::uint8_t> ProfileMemory::Read(std::uint8_t slot, std::size_t offset, std::size_t length) const {
    std::vector<std::uint8_t> bytes(length, 0);
    const auto& image = Slot(slot);
    for (std::size_t i = 0; i < length && offset + i < image.size(); ++i) bytes[i] = image[offset + i];
    return bytes;
}

void ProfileMemory::Write(std::uint8_t slot, std::size_t offset, std::span<const std::uint8_t> data) {
    const auto found = slots_.find(slot);
    // The offset is tested first because the subtraction below would wrap around for one past the
    // end.
    if (found == slots_.end() || offset >= found->second.size()) return;
    const auto count = std::min(data.size(), found->second.size() - offset);
    std::copy_n(data.begin(), count, found->second.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::size_t ProfileMemory::SlotLength(std::uint8_t slot) const { return Slot(slot).size(); }

const std::vector<std::uint8_t>& ProfileMemory::Slot(std::uint8_t slot) const {
    const auto found = slots_.find(slot);
    return found == slots_.end() ? missingSlot : found->second;
}

std::uint8_t ProfileMemory::PatternByte(std::uint8_t slot, std::size_t offset) {
    // Wraps at 256: slot 5, offset 11 gives 185 + 77 = 262, stored as 6.
    return static_cast<std::uint8_t>(slot * 37 + offset * 7);
}

}  // namespace Dravin::Simulator::Controllers
