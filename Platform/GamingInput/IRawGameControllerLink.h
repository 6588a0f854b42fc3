#pragma once

#include "Platform/GamingInput/GamepadVibration.h"

namespace Dravin::Platform::GamingInput {

// The backend's side of one raw game controller.
class IRawGameControllerLink {
public:
    virtual ~IRawGameControllerLink() = default;

    // Sets the motors; ignored once the controller has gone, as the platform ignores it.
    virtual void SetVibration(const GamepadVibration& vibration) = 0;
};

}  // namespace Dravin::Platform::GamingInput
