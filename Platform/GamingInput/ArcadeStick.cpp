/*
 * Makes an arcade-stick view only for a device whose Views() include one; the view keeps no link
 * to it.
 */
#include "Platform/GamingInput/ArcadeStick.h"

#include "Platform/Accessory/D4XDevice.h"

namespace Dravin::Platform::GamingInput {

std::shared_ptr<ArcadeStick> ArcadeStick::FromGameController(const Accessory::D4XDevice& gameController) {
    if (!gameController.Views().ArcadeStick) return nullptr;
    return std::shared_ptr<ArcadeStick>(new ArcadeStick());
}

}  // namespace Dravin::Platform::GamingInput
