#pragma once

#include <memory>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Platform::GamingInput {

// A game controller seen as a racing wheel.
class RacingWheel final {
public:
    // The controller's racing-wheel view, or null when it does not show itself as one.
    static std::shared_ptr<RacingWheel> FromGameController(const Accessory::D4XDevice& gameController);

private:
    RacingWheel() = default;
};

}  // namespace Dravin::Platform::GamingInput
