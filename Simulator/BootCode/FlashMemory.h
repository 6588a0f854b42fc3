#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace Dravin::Simulator::BootCode {

// The controller's flash: erased bytes read 0xFF, programming only clears bits (so a missing
// erase shows), pages are kept only once written. Faults: bits stuck at 0 or 1, and an erase
// that does nothing.
class FlashMemory {
public:
    explicit FlashMemory(std::uint32_t size);

    std::uint32_t size() const { return size_; }
    bool contains(std::uint32_t address, std::uint32_t length) const;

    // Both clip at the end of the flash.
    void erase(std::uint32_t address, std::uint32_t length);
    void program(std::uint32_t address, std::span<const std::uint8_t> data);
    // Puts content in place as a factory would, without erase or program rules.
    void load(std::uint32_t address, std::span<const std::uint8_t> data);

    std::vector<std::uint8_t> read(std::uint32_t address, std::uint32_t length) const;
    std::uint16_t crc(std::uint32_t address, std::uint32_t length) const;

    void setStuckBits(std::uint32_t address, std::uint8_t stuckAtZero, std::uint8_t stuckAtOne);
    void setEraseWorks(bool works) { eraseWorks_ = works; }

private:
    static constexpr std::uint32_t PageSize = 4096;
    using Page = std::array<std::uint8_t, PageSize>;

    struct StuckBits {
        std::uint8_t atZero;
        std::uint8_t atOne;
    };

    std::uint8_t stored(std::uint32_t address) const;
    void store(std::uint32_t address, std::uint8_t value);

    std::uint32_t size_;
    std::map<std::uint32_t, Page> pages_;
    std::map<std::uint32_t, StuckBits> stuck_;
    bool eraseWorks_ = true;
};

}  // namespace Dravin::Simulator::BootCode
