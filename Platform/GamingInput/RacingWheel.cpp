/*
 * Turns a device into a wheel view, or gives null when the device's views lack one.
 */
#include "Platform/GamingInput/RacingWheel.h"

#include "Platform/Accessory/D4XDevice.h"

namespace Dravin::Platform::GamingInput {

std::shared_ptr<RacingWheel> RacingWheel::FromGameController(const Accessory::D4XDevice& gameController) {
    if (!gameController.Views().RacingWheel) return nullptr;
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<RacingWheel>(new RacingWheel());
}

}  // namespace Dravin::Platform::GamingInput
