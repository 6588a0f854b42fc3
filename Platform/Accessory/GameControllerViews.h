#pragma once

namespace Dravin::Platform::Accessory {

// The game-controller kinds a connected controller also shows itself as. Discovery takes
// only controllers that have at least one of them.
struct GameControllerViews {
    bool Gamepad = false;
    bool RacingWheel = false;
    bool ArcadeStick = false;
    bool FlightStick = false;

    bool operator==(const GameControllerViews&) const = default;
};

}  // namespace Dravin::Platform::Accessory
