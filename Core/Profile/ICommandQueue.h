#pragma once

#include "Core/Profile/DeviceMessage.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Profile {

// What a device proxy needs of the command queue: its controller's messages sent, its
// controller's answers handed back, and its queue dropped when it goes. The command queue
// implements it; the device service hands it to every proxy it makes. Every member may be
// called from any thread.
class ICommandQueue {
public:
    virtual ~ICommandQueue() = default;

    // Queues the message for the device, or sends it at once when immediate; throws nothing.
    virtual void Add(const std::shared_ptr<Platform::Accessory::D4XDevice>& device,
                     const std::shared_ptr<DeviceMessage>& message) noexcept = 0;
    virtual void AddRange(const std::shared_ptr<Platform::Accessory::D4XDevice>& device,
                          std::span<const std::shared_ptr<DeviceMessage>> messages) noexcept = 0;
    // A message from the device, which may answer the head of its queue.
    virtual void ReceiveMessage(const std::shared_ptr<Platform::Accessory::D4XDevice>& device,
                                std::span<const std::uint8_t> data) = 0;
    // Drops the controller's queue, if any.
    virtual void RemoveDevice(std::uint32_t instanceId) = 0;
};

}  // namespace Dravin::Profile
