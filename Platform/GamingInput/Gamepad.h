#pragma once

#include <memory>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Platform::GamingInput {

// A game controller seen as a gamepad.
class Gamepad final {
public:
    // The controller's gamepad view, or null when it does not show itself as one.
    static std::shared_ptr<Gamepad> FromGameController(const Accessory::D4XDevice& gameController);

private:
    Gamepad() = default;
};

}  // namespace Dravin::Platform::GamingInput
