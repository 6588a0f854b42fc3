#pragma once

namespace Dravin::Platform::GamingInput {

// The strengths of a gamepad's four motors, each from 0 (off) to 1 (full).
struct GamepadVibration {
    double LeftMotor = 0;
    double RightMotor = 0;
    double LeftTrigger = 0;
    double RightTrigger = 0;

    friend bool operator==(const GamepadVibration&, const GamepadVibration&) = default;
};

}  // namespace Dravin::Platform::GamingInput
