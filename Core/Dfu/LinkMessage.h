#pragma once

#include "Platform/Accessory/D4XDevice.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Dravin::Dfu {

// The GIP messages that carry the firmware-upgrade link: 60 bytes each way, a direction
// byte, three bytes the host sets to zero, then the 56-byte link frame.
struct LinkMessage {
    // The accessory message type, both ways; the controller's commands travel on it too.
    static constexpr std::uint8_t Type = 15;
    static constexpr std::uint8_t ToController = 0xF0;
    static constexpr std::uint8_t FromController = 0xF1;
    static constexpr std::size_t FrameOffset = 4;

    // A link frame from the controller: only its boot code's side of the link sends these.
    static bool IsFromController(std::span<const std::uint8_t> message) {
        return message.size() == Platform::Accessory::D4XDevice::MessageLength && message[0] == FromController;
    }
};

}  // namespace Dravin::Dfu
