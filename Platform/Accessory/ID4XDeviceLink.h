#pragma once

#include "Platform/Accessory/GameControllerVersionInfo.h"

#include <cstdint>
#include <span>

namespace Dravin::Platform::Accessory {

// The backend's side of one connected controller: what a D4XDevice forwards to it.
class ID4XDeviceLink {
public:
    virtual ~ID4XDeviceLink() = default;

    // Hands one message over to the controller; called from many threads at once. Throws a
    // D4XDeviceException when the controller is gone. Answers are never delivered inside.
    virtual void SendMessage(std::span<const std::uint8_t> data, std::uint8_t messageType) = 0;
    // Either read may throw.
    virtual GameControllerVersionInfo FirmwareVersionInfo() const = 0;
    virtual GameControllerVersionInfo HardwareVersionInfo() const = 0;
};

}  // namespace Dravin::Platform::Accessory
