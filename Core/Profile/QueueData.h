#pragma once

#include "Core/Profile/DeviceMessageQueue.h"
#include "Core/Profile/SendFailureLog.h"
#include "Platform/Accessory/D4XDevice.h"

#include <memory>

namespace Dravin::Profile {

// One controller's entry in the command queue: the device object its first message came
// with, its messages, and the log of its failing sends.
class QueueData {
public:
    explicit QueueData(std::shared_ptr<Platform::Accessory::D4XDevice> device)
        : Device(std::move(device)), SendFailures(Device->InstanceId()) {}

    const std::shared_ptr<Platform::Accessory::D4XDevice> Device;
    Profile::DeviceMessageQueue DeviceMessageQueue;
    Profile::SendFailureLog SendFailures;
};

}  // namespace Dravin::Profile
