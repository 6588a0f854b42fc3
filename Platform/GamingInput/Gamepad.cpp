/*
 * Makes gamepad views and sets their motors. A view made from a RawGameController carries its
 * link; one made from a D4XDevice has none, so its vibration is only remembered.
 */
#include "Platform/GamingInput/Gamepad.h"

#include "Platform/Accessory/D4XDevice.h"
#include "Platform/GamingInput/RawGameController.h"

namespace Dravin::Platform::GamingInput {

std::shared_ptr<Gamepad> Gamepad::FromGameController(const Accessory::D4XDevice& gameController) {
    if (!gameController.Views().Gamepad) return nullptr;
    return std::shared_ptr<Gamepad>(new Gamepad(nullptr));
}

std::shared_ptr<Gamepad> Gamepad::FromGameController(const RawGameController& gameController) {
    if (!gameController.Identity().IsGamepad) return nullptr;
    return std::shared_ptr<Gamepad>(new Gamepad(gameController.Link()));
}

GamepadVibration Gamepad::Vibration() const {
    std::lock_guard lock(mutex_);
    return vibration_;
}

void Gamepad::Vibration(const GamepadVibration& vibration) {
    {
        std::lock_guard lock(mutex_);
        vibration_ = vibration;
    }
    // Called after the lock is released, so a slow link does not hold up readers of Vibration().
    if (link_) link_->SetVibration(vibration);
}

}  // namespace Dravin::Platform::GamingInput
