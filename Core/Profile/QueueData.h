#pragma once

#include "Core/Profile/DeviceMessageQueue.h"
#include "Platform/Accessory/D4XDevice.h"

#include <memory>

namespace Dravin::Profile {

// One controller's entry in the command queue: the device object its first message came
// with, and its messages.
class QueueData {
public:
    explicit QueueData(std::shared_ptr<Platform::Accessory::D4XDevice> device) : Device(std::move(device)) {}

    const std::shared_ptr<Platform::Accessory::D4XDevice> Device;
    Profile::DeviceMessageQueue DeviceMessageQueue;
};

}  // namespace Dravin::Profile
