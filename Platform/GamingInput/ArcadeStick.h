#pragma once

#include <memory>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Platform::GamingInput {

// A game controller seen as an arcade stick.
class ArcadeStick final {
public:
    // The controller's arcade-stick view, or null when it does not show itself as one.
    static std::shared_ptr<ArcadeStick> FromGameController(const Accessory::D4XDevice& gameController);

private:
    ArcadeStick() = default;
};

}  // namespace Dravin::Platform::GamingInput
