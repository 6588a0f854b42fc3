#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Platform/Browser/CoreWebView2EnvironmentOptions.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Dravin::Platform::Browser {

// A checked browser runtime and how to start it. Creating one starts no browser: the
// browser control does, when it initialises with this environment.
class CoreWebView2Environment {
public:
    // Uses the browser in `browserExecutableFolder`, else in the folder named by
    // WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, else the installed Chromium. The profile goes to
    // `userDataFolder`, by default "BrowserProfile" in the local data folder. Fails with
    // std::runtime_error when no browser is found there or it does not run.
    static Architecture::Async::Task<std::shared_ptr<CoreWebView2Environment>> CreateAsync(
        std::filesystem::path browserExecutableFolder = {}, std::filesystem::path userDataFolder = {},
        std::optional<CoreWebView2EnvironmentOptions> options = std::nullopt);

    // The version of the browser that CreateAsync would use with the same folder; empty
    // when there is none. Blocks for the browser's "--version" answer the first time a
    // browser file is seen.
    static std::string GetAvailableBrowserVersionString(const std::filesystem::path& browserExecutableFolder = {});

    const std::string& BrowserVersionString() const { return version_; }
    const std::filesystem::path& BrowserExecutable() const { return executable_; }
    const std::filesystem::path& UserDataFolder() const { return userDataFolder_; }
    const CoreWebView2EnvironmentOptions& Options() const { return options_; }

    CoreWebView2Environment(std::filesystem::path executable, std::string version, std::filesystem::path userDataFolder,
                            CoreWebView2EnvironmentOptions options);

private:
    std::filesystem::path executable_;
    std::string version_;
    std::filesystem::path userDataFolder_;
    CoreWebView2EnvironmentOptions options_;
};

}  // namespace Dravin::Platform::Browser
