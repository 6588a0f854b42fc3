/*
 * Holds a controller's identity and backend link, and passes the static list and events straight
 * through to the one GameInputBus, so no list of controllers is kept here.
 */
#include "Platform/GamingInput/RawGameController.h"

#include "Platform/GamingInput/GameInputBus.h"

namespace Dravin::Platform::GamingInput {

RawGameController::RawGameController(RawGameControllerIdentity identity, std::shared_ptr<IRawGameControllerLink> link)
    : identity_(std::move(identity)), link_(std::move(link)) {}

std::shared_ptr<RawGameController> RawGameController::FromGameController(
    const std::shared_ptr<RawGameController>& controller) {
    return controller;
}

std::vector<std::shared_ptr<RawGameController>> RawGameController::RawGameControllers() {
    return GameInputBus::Instance().Connected();
}

// The bus's own event is returned by reference, so a subscription made on it is made on the bus
// itself.
RawGameControllerEvent& RawGameController::RawGameControllerAdded() { return GameInputBus::Instance().Added; }

RawGameControllerEvent& RawGameController::RawGameControllerRemoved() { return GameInputBus::Instance().Removed; }

}  // namespace Dravin::Platform::GamingInput
