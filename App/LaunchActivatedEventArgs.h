#pragma once

#include <string>

namespace Dravin::App {

// A launch of the application.
struct LaunchActivatedEventArgs {
    // Launched ahead of use by the platform: the window is neither filled nor shown.
    bool PrelaunchActivated = false;
    std::string Arguments;
};

}  // namespace Dravin::App
