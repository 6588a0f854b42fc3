#pragma once

#include <optional>
#include <string>

namespace Dravin::Platform::Browser {

struct CoreWebView2EnvironmentOptions {
    // Extra browser switches, separated by blanks; double quotes group a switch that
    // holds blanks. WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS is added after them.
    std::string AdditionalBrowserArguments;
    // True: no window (tests, machines without a display). Absent: headless exactly when
    // neither DISPLAY nor WAYLAND_DISPLAY is set.
    std::optional<bool> Headless;
};

}  // namespace Dravin::Platform::Browser
