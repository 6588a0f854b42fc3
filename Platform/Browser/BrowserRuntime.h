#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Dravin::Platform::Browser {

// Finds a Chromium executable and reads its version; starts no browser.
class BrowserRuntime {
public:
    // The executable inside `folder` ("chromium", else "chrome"), or, for an empty
    // folder, the installed Chromium found on PATH ("chromium", else "chromium-browser").
    static std::optional<std::filesystem::path> FindExecutable(const std::filesystem::path& folder);

    // The version ("156.0.8078.149") that `executable --version` prints; empty when it
    // does not run or prints none within a few seconds. Asked once per state of the file:
    // the answer is kept in the local data folder (BrowserRuntimeVersionCache).
    static std::string Version(const std::filesystem::path& executable);

    // The folder named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, or empty.
    static std::filesystem::path FolderFromEnvironment();
};

}  // namespace Dravin::Platform::Browser
