#pragma once

#include "Platform/Input/CorePhysicalKeyStatus.h"
#include "Platform/Input/KeyEventArgs.h"
#include "Platform/Input/VirtualKey.h"

#include <string>

namespace Dravin::Ui {

// One key event as the key event bus hands it to its callbacks.
struct KeyArgs {
    KeyArgs() = default;
    // Takes the key, device, hardware status and handled flag of the platform's event.
    explicit KeyArgs(const Platform::Input::KeyEventArgs& args);

    Platform::Input::VirtualKey VirtualKey = Platform::Input::VirtualKey::None;
    std::string DeviceId;
    Platform::Input::CorePhysicalKeyStatus KeyStatus;
    bool Handled = false;
};

}  // namespace Dravin::Ui
