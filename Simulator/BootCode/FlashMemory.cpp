/*
 * Keeps a simulated flash as a sparse map of 4096-byte pages, in which an absent page reads as
 * 0xFF. Programming and loading go through store(), which creates pages on demand, while erasing
 * refills only pages that exist. Stuck bits are kept apart and laid over the stored bytes in
 * read(), so crc() sees them too, but program() works on the stored bytes without them.
 */
#include "Simulator/BootCode/FlashMemory.h"

#include "Checksums/Crc.h"

#include <algorithm>

namespace Dravin::Simulator::BootCode {

FlashMemory::FlashMemory(std::uint32_t size) : size_(size) {}

bool FlashMemory::contains(std::uint32_t address, std::uint32_t length) const {
    // Summed in 64 bits, because 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and could pass.
    return std::uint64_t{address} + length <= size_;
}

std::uint8_t FlashMemory::stored(std::uint32_t address) const {
    auto page = pages_.find(address / PageSize);
    return page == pages_.end() ? 0xFF : page->second[address % PageSize];
}

void FlashMemory::store(std::uint32_t address, std::uint8_t value) {
    auto [page, created] = pages_.try_emplace(address / PageSize);
    if (created) {
        // A new page starts as zeros, so without this fill its other 4095 bytes would not read as
        // erased.
        page->second.fill(0xFF);
    }
    page->second[address % PageSize] = value;
}

void FlashMemory::erase(std::uint32_t address, std::uint32_t length) {
    if (!eraseWorks_) {
        return;
    }
    std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{address} + length, size_);
    for (std::uint64_t at = address; at < end;) {
        std::uint64_t pageEnd = std::min<std::uint64_t>(end, (at / PageSize + 1) * PageSize);
        if (auto page = pages_.find(static_cast<std::uint32_t>(at / PageSize)); page != pages_.end()) {
            // For erase(4000, 200) the first pass fills 4000 to 4095, the second offsets 0 to 103
            // of page 1. Subtracting 1 before the modulo keeps a pageEnd of 4096 as offset 4096
            // instead of 0.
            std::fill(page->second.begin() + static_cast<std::ptrdiff_t>(at % PageSize),
                      page->second.begin() + static_cast<std::ptrdiff_t>((pageEnd - 1) % PageSize + 1), 0xFF);
        }
        at = pageEnd;
    }
}

void FlashMemory::program(std::uint32_t address, std::span<const std::uint8_t> data) {
    for (std::size_t i = 0; i < data.size() && std::uint64_t{address} + i < size_; ++i) {
        auto at = static_cast<std::uint32_t>(address + i);
        // Stored 0xF0 programmed with 0x3C becomes 0x30.
        store(at, static_cast<std::uint8_t>(stored(at) & data[i]));
    }
}

void FlashMemory::load(std::uint32_t address, std::span<const std::uint8_t> data) {
    for (std::size_t i = 0; i < data.size() && std::uint64_t{address} + i < size_; ++i) {
        store(static_cast<std::uint32_t>(address + i), data[i]);
    }
}

std::vector<std::uint8_t> FlashMemory::read(std::uint32_t address, std::uint32_t length) const {
    std::vector<std::uint8_t> bytes(length, 0xFF);
    for (std::uint32_t i = 0; i < length; ++i) {
        auto at = static_cast<std::uint32_t>(address + i);
        std::uint8_t value = stored(at);
        if (auto bits = stuck_.find(at); bits != stuck_.end()) {
            // A bit set in both masks reads as 1, since atOne is applied last.
            value = static_cast<std::uint8_t>((value & ~bits->second.atZero) | bits->second.atOne);
        }
        bytes[i] = value;
    }
    return bytes;
}

std::uint16_t FlashMemory::crc(std::uint32_t address, std::uint32_t length) const {
    return Quorbel::Checksums::crc16(read(address, length));
}

void FlashMemory::setStuckBits(std::uint32_t address, std::uint8_t stuckAtZero, std::uint8_t stuckAtOne) {
    stuck_[address] = StuckBits{stuckAtZero, stuckAtOne};
}

}  // namespace Dravin::Simulator::BootCode
