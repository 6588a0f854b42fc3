#pragma once

#include "Platform/Browser/PackageRecord.h"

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

    // The browser's version ("156.0.8078.149"): the one its distribution's package records
    // (PackageRecord, in `packageRecords`), else the one `executable --version` prints;
    // empty when neither has one (the browser does not run or prints none within a few
    // seconds). Learnt once per state of the file: the answer is kept in the local data
    // folder (BrowserRuntimeVersionCache).
    static std::string Version(const std::filesystem::path& executable,
                               const std::filesystem::path& packageRecords = PackageRecord::DefaultFolder);

    // The folder named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, or empty.
    static std::filesystem::path FolderFromEnvironment();
};

}  // namespace Dravin::Platform::Browser
