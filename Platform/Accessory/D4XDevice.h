#pragma once

#include "Core/Architecture/Event/TypedEvent.h"
#include "Platform/Accessory/GameControllerViews.h"
#include "Platform/Accessory/GameControllerVersionInfo.h"
#include "Platform/Accessory/ID4XDeviceLink.h"
#include "Platform/Accessory/IFirmwareVersionProvider.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Dravin::Platform::GamingInput {
class RawGameController;
}

namespace Dravin::Platform::Accessory {

class D4XDevice;
class D4XDeviceAddedEvent;

using D4XDeviceRemovedEvent = Architecture::Event::TypedEvent<const std::shared_ptr<D4XDevice>&>;

// What stays fixed about a connected controller for as long as it is connected.
struct D4XDeviceIdentity {
    std::uint32_t InstanceId = 0;
    std::uint16_t HardwareVendorId = 0;
    std::uint16_t HardwareProductId = 0;
    GameControllerViews Views;
};

// One connected licensed controller of the accessory component. A controller that comes
// back (after a firmware reset) is a new object with a new instance id.
class D4XDevice final : public IFirmwareVersionProvider, public std::enable_shared_from_this<D4XDevice> {
public:
    // The length of the messages a controller sends (old firmware's input reports aside),
    // and the most it takes.
    static constexpr std::size_t MessageLength = 60;

    D4XDevice(D4XDeviceIdentity identity, std::shared_ptr<ID4XDeviceLink> link);

    std::uint32_t InstanceId() const { return identity_.InstanceId; }
    std::uint16_t HardwareVendorId() const { return identity_.HardwareVendorId; }
    std::uint16_t HardwareProductId() const { return identity_.HardwareProductId; }
    const GameControllerViews& Views() const { return identity_.Views; }

    // Both ask the controller and may throw.
    GameControllerVersionInfo FirmwareVersionInfo() const override;
    GameControllerVersionInfo HardwareVersionInfo() const;

    // Hands the bytes over unchanged as one message of `messageType`; safe from any
    // thread. Refuses an empty message or one over 60 bytes; throws a D4XDeviceException
    // when the controller is gone.
    void SendMessage(std::span<const std::uint8_t> data, std::uint8_t messageType);

    // Every message the controller sends, on the controller's event thread, in order;
    // every handler gets every message. The backend raises it.
    Architecture::Event::TypedEvent<const std::shared_ptr<D4XDevice>&, const std::vector<std::uint8_t>&>
        MessageBReceived;

    // The component's device of a raw game controller, or null when the component does not
    // serve that controller (one in XInput mode, or of another maker).
    static std::shared_ptr<D4XDevice> FromGameController(const GamingInput::RawGameController& gameController);

    // A controller connected: a new handler first hears of every controller already
    // connected, then of later ones, each once. Raised on the component's event thread.
    static D4XDeviceAddedEvent& D4XDeviceAdded();
    // A controller disconnected, with the object its arrival carried. Same thread.
    static D4XDeviceRemovedEvent& D4XDeviceRemoved();

private:
    D4XDeviceIdentity identity_;
    std::shared_ptr<ID4XDeviceLink> link_;
};

}  // namespace Dravin::Platform::Accessory
