/*
 * Makes a flight-stick view only for a device whose Views() include one; the view keeps no link to
 * it.
 */
#include "Platform/GamingInput/FlightStick.h"

#include "Platform/Accessory/D4XDevice.h"

namespace Dravin::Platform::GamingInput {

std::shared_ptr<FlightStick> FlightStick::FromGameController(const Accessory::D4XDevice& gameController) {
    if (!gameController.Views().FlightStick) return nullptr;
    return std::shared_ptr<FlightStick>(new FlightStick());
}

}  // namespace Dravin::Platform::GamingInput
