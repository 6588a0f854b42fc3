#include "Platform/GamingInput/Gamepad.h"

#include "Platform/Accessory/D4XDevice.h"

namespace Dravin::Platform::GamingInput {

std::shared_ptr<Gamepad> Gamepad::FromGameController(const Accessory::D4XDevice& gameController) {
    if (!gameController.Views().Gamepad) return nullptr;
    return std::shared_ptr<Gamepad>(new Gamepad());
}

}  // namespace Dravin::Platform::GamingInput
