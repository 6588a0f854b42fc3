#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Platform::Browser {

// The switches of a browser that we drive over the DevTools pipe.
class BrowserCommandLine {
public:
    struct Settings {
        std::filesystem::path UserDataFolder;
        bool Headless = false;
        bool RunningAsRoot = false;
        // From the environment options, then from WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS.
        std::string AdditionalArguments;
        std::string EnvironmentArguments;
    };

    // The arguments after the program name. Never a TCP debugging port: extra switches
    // that would open one are left out.
    static std::vector<std::string> Build(const Settings& settings);

    // Splits at blanks; double quotes group, and are removed.
    static std::vector<std::string> Split(std::string_view arguments);

    // Whether the process should start without a window: asked, or no display to show one.
    static bool WantsHeadless(bool asked);
};

}  // namespace Dravin::Platform::Browser
