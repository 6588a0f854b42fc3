/*
 * Represents one connected device by passing its version queries and messages to a link object.
 * Lookup and the added and removed events go through the single D4XDeviceBus instance, so they
 * concern all devices and not just one.
 */
#include "Platform/Accessory/D4XDevice.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Platform/Accessory/D4XDeviceBus.h"
#include "Platform/GamingInput/RawGameController.h"

#include <fmt/format.h>

namespace Dravin::Platform::Accessory {

D4XDevice::D4XDevice(D4XDeviceIdentity identity, std::shared_ptr<ID4XDeviceLink> link)
    : identity_(identity), link_(std::move(link)) {}

GameControllerVersionInfo D4XDevice::FirmwareVersionInfo() const { return link_->FirmwareVersionInfo(); }

GameControllerVersionInfo D4XDevice::HardwareVersionInfo() const { return link_->HardwareVersionInfo(); }

void D4XDevice::SendMessage(std::span<const std::uint8_t> data, std::uint8_t messageType) {
    // The length is checked before the link is touched, so nothing is sent for a refused message.
    // Exactly MessageLength bytes still pass; one more throws.
    if (data.empty() || data.size() > MessageLength) {
        throw Architecture::Basic::ArgumentException(
            fmt::format("SendMessage: a message of {} bytes cannot be sent; it must be 1 to {} bytes long", data.size(),
                        MessageLength),
            "data");
    }
    link_->SendMessage(data, messageType);
}

// Null means either that the controller carries no accessory id or that no connected device has
// that id now.
std::shared_ptr<D4XDevice> D4XDevice::FromGameController(const GamingInput::RawGameController& gameController) {
    const auto& instanceId = gameController.Identity().AccessoryInstanceId;
    if (!instanceId) return nullptr;
    for (auto& device : D4XDeviceBus::Instance().Connected()) {
        if (device->InstanceId() == *instanceId) return device;
    }
    return nullptr;
}

// The bus owns the event, so every caller subscribes to the same one.
D4XDeviceAddedEvent& D4XDevice::D4XDeviceAdded() { return D4XDeviceBus::Instance().Added; }

D4XDeviceRemovedEvent& D4XDevice::D4XDeviceRemoved() { return D4XDeviceBus::Instance().Removed; }

}  // namespace Dravin::Platform::Accessory
