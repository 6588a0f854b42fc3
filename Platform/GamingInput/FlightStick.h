#pragma once

#include <memory>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Platform::GamingInput {

// A game controller seen as a flight stick.
class FlightStick final {
public:
    // The controller's flight-stick view, or null when it does not show itself as one.
    static std::shared_ptr<FlightStick> FromGameController(const Accessory::D4XDevice& gameController);

private:
    FlightStick() = default;
};

}  // namespace Dravin::Platform::GamingInput
