#pragma once

#include "Platform/Input/CorePhysicalKeyStatus.h"
#include "Platform/Input/VirtualKey.h"

#include <string>

namespace Dravin::Platform::Input {

// One key event as the platform hands it to its handlers; a handler that sets Handled
// keeps the event from its default handling (moving the focus, for one).
struct KeyEventArgs {
    Input::VirtualKey VirtualKey = Input::VirtualKey::None;
    CorePhysicalKeyStatus KeyStatus;
    // The input device that sent the key; empty for the keyboard.
    std::string DeviceId;
    bool Handled = false;
};

}  // namespace Dravin::Platform::Input
