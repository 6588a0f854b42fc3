#include "Platform/Browser/BrowserCommandLine.h"

#include "Core/Architecture/Logger/Log.h"

#include <cstdlib>
#include <optional>

namespace Dravin::Platform::Browser {

using Architecture::Logger::Log;

namespace {

bool opensDebuggingPort(std::string_view argument) {
    for (std::string_view refused : {"--remote-debugging-port", "--remote-debugging-address"}) {
        if (argument.substr(0, refused.size()) == refused &&
            (argument.size() == refused.size() || argument[refused.size()] == '=')) {
            return true;
        }
    }
    return false;
}

// Sandboxed frames stay in the process of their parent, whose session gives them
// postMessage: a process of their own would be attached only after a srcdoc frame's
// first script has run (nothing holds a document that no request loads). The network
// time query and the optimisation hints, with their model download, run whatever the
// background switches say.
constexpr std::string_view disableFeatures = "--disable-features=";
constexpr std::string_view alwaysDisabled = "IsolateSandboxedIframes,NetworkTimeServiceQuerying,OptimizationHints";

// Port 9 is one the browser refuses to connect to: what still asks the account or
// update services fails at once, without a connection.
constexpr std::string_view nowhere = "http://127.0.0.1:9";

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

std::vector<std::string> BrowserCommandLine::Build(const Settings& settings) {
    std::vector<std::string> arguments{
        "--remote-debugging-pipe",
        "--user-data-dir=" + settings.UserDataFolder.string(),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--gaia-url=" + std::string(nowhere),
        "--component-updater=url-source=" + std::string(nowhere) + "/",
    };
    if (settings.RunningAsRoot) arguments.emplace_back("--no-sandbox");
    if (settings.Headless) {
        arguments.emplace_back("--headless");
        arguments.emplace_back("--disable-gpu");
    } else {
        // An application window: no tab strip, address bar or browser menu, and the page's
        // title as its own. Chromium opens one only for a web address, which about:blank is
        // not; this data: address is an empty page that needs no network, and its path (up
        // to the "?") names the window's instance as --class names its class.
        arguments.emplace_back("--app=data:dravin?,");
        arguments.emplace_back("--class=Dravin");
        // A bar over the page would warn of --no-sandbox.
        if (settings.RunningAsRoot) arguments.emplace_back("--test-type");
    }
    std::optional<std::size_t> featuresSwitch;
    for (const auto* source : {&settings.AdditionalArguments, &settings.EnvironmentArguments}) {
        for (auto& argument : Split(*source)) {
            if (opensDebuggingPort(argument)) {
                Log::Warning("Browser switch {Switch} left out: the browser is driven over its pipe only", argument);
                continue;
            }
            // The browser reads only the last one.
            if (argument.starts_with(disableFeatures)) featuresSwitch = arguments.size();
            arguments.push_back(std::move(argument));
        }
    }
    if (!featuresSwitch) {
        arguments.push_back(std::string(disableFeatures) + std::string(alwaysDisabled));
    } else if (auto& features = arguments[*featuresSwitch]; features.size() == disableFeatures.size()) {
        features += alwaysDisabled;
    } else {
        features += "," + std::string(alwaysDisabled);
    }
    // Headless starts with no page unless it is given one.
    if (settings.Headless) arguments.emplace_back("about:blank");
    return arguments;
}

std::vector<std::string> BrowserCommandLine::Split(std::string_view arguments) {
    std::vector<std::string> result;
    std::string current;
    bool inWord = false;
    bool quoted = false;
    for (char c : arguments) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inWord) result.push_back(std::move(current));
            current.clear();
            inWord = false;
        } else {
            current.push_back(c);
            inWord = true;
        }
    }
    if (inWord) result.push_back(std::move(current));
    return result;
}

bool BrowserCommandLine::WantsHeadless(bool asked) { return asked || (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")); }

}  // namespace Dravin::Platform::Browser
