#pragma once

#include "Core/Architecture/Event/TypedEvent.h"
#include "Platform/GamingInput/IRawGameControllerLink.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Dravin::Platform::GamingInput {

class RawGameController;

using RawGameControllerEvent = Architecture::Event::TypedEvent<const std::shared_ptr<RawGameController>&>;

// What stays fixed about a raw game controller while it is connected.
struct RawGameControllerIdentity {
    std::uint16_t HardwareVendorId = 0;
    std::uint16_t HardwareProductId = 0;
    std::string DisplayName;
    // Whether it also shows itself as a gamepad.
    bool IsGamepad = true;
    // The accessory component's instance id of the same controller, when the component
    // serves it too.
    std::optional<std::uint32_t> AccessoryInstanceId;
};

// Any game controller the platform sees, with its hardware ids. A controller that comes
// back is a new object.
class RawGameController final {
public:
    RawGameController(RawGameControllerIdentity identity, std::shared_ptr<IRawGameControllerLink> link);

    std::uint16_t HardwareVendorId() const { return identity_.HardwareVendorId; }
    std::uint16_t HardwareProductId() const { return identity_.HardwareProductId; }
    const std::string& DisplayName() const { return identity_.DisplayName; }
    const RawGameControllerIdentity& Identity() const { return identity_; }
    const std::shared_ptr<IRawGameControllerLink>& Link() const { return link_; }

    // The raw view of a game controller: a raw controller is its own; null for null.
    static std::shared_ptr<RawGameController> FromGameController(const std::shared_ptr<RawGameController>& controller);

    // The controllers connected now, in the order they arrived.
    static std::vector<std::shared_ptr<RawGameController>> RawGameControllers();
    // Raised on the platform's game-input event thread, never inside the call that caused
    // the change.
    static RawGameControllerEvent& RawGameControllerAdded();
    static RawGameControllerEvent& RawGameControllerRemoved();

private:
    RawGameControllerIdentity identity_;
    std::shared_ptr<IRawGameControllerLink> link_;
};

}  // namespace Dravin::Platform::GamingInput
