#pragma once

#include "Platform/GamingInput/GamepadVibration.h"

#include <memory>
#include <mutex>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Platform::GamingInput {

class IRawGameControllerLink;
class RawGameController;

// A game controller seen as a gamepad.
class Gamepad final {
public:
    // The controller's gamepad view, or null when it does not show itself as one.
    static std::shared_ptr<Gamepad> FromGameController(const Accessory::D4XDevice& gameController);
    static std::shared_ptr<Gamepad> FromGameController(const RawGameController& gameController);

    // The motors as last set through this view; all off at first.
    GamepadVibration Vibration() const;
    // Sets the motors; ignored once the controller has gone.
    void Vibration(const GamepadVibration& vibration);

private:
    explicit Gamepad(std::shared_ptr<IRawGameControllerLink> link) : link_(std::move(link)) {}

    // Null for a view without motors the platform drives.
    std::shared_ptr<IRawGameControllerLink> link_;
    mutable std::mutex mutex_;
    GamepadVibration vibration_;
};

}  // namespace Dravin::Platform::GamingInput
