/*
 * Finds a browser executable, asks it for its version and bundles both with a profile folder and
 * options. CreateAsync does this on a background task and turns a missing browser or version into
 * an exception, while GetAvailableBrowserVersionString runs the same lookup on the caller's thread
 * and answers with an empty string instead. Both choose the folder through chosenFolder, so they
 * agree on which browser is meant.
 */
#include "Platform/Browser/CoreWebView2Environment.h"

#include "Platform/Browser/BrowserRuntime.h"
#include "Platform/Storage/ApplicationData.h"

#include <stdexcept>
#include <utility>

namespace Dravin::Platform::Browser {

namespace {

// An explicit folder wins over the environment. The result may still be empty, which the error
// text in CreateAsync treats as a search on PATH.
std::filesystem::path chosenFolder(const std::filesystem::path& browserExecutableFolder) {
    return browserExecutableFolder.empty() ? BrowserRuntime::FolderFromEnvironment() : browserExecutableFolder;
}

}  // namespace

CoreWebView2Environment::CoreWebView2Environment(std::filesystem::path executable, std::string version,
                                                 std::filesystem::path userDataFolder,
                                                 CoreWebView2EnvironmentOptions options)
    : executable_(std::move(executable)),
      version_(std::move(version)),
      userDataFolder_(std::move(userDataFolder)),
      options_(std::move(options)) {}

Architecture::Async::Task<std::shared_ptr<CoreWebView2Environment>> CoreWebView2Environment::CreateAsync(
    std::filesystem::path browserExecutableFolder, std::filesystem::path userDataFolder,
    std::optional<CoreWebView2EnvironmentOptions> options) {
    // The version check starts a process; keep it off the caller's thread.
    return Architecture::Async::Task<>::Run(
        [browserExecutableFolder = std::move(browserExecutableFolder), userDataFolder = std::move(userDataFolder),
         options = std::move(options)]() -> std::shared_ptr<CoreWebView2Environment> {
            auto folder = chosenFolder(browserExecutableFolder);
            auto executable = BrowserRuntime::FindExecutable(folder);
            // Must come before the dereferences below. With folder "/opt/x" the message ends in
            // "in /opt/x"; with none it names PATH.
            if (!executable) {
                throw std::runtime_error(folder.empty()
                                             ? "no Chromium found on PATH (chromium, chromium-browser)"
                                             : "no Chromium executable (chromium, chrome) in " + folder.string());
            }
            auto version = BrowserRuntime::Version(*executable);
            // An executable that gives no version counts as unusable, so no environment is built
            // from it.
            if (version.empty()) {
                throw std::runtime_error("the browser " + executable->string() + " did not report a version");
            }
            // Only the path is worked out here; the folder is not created at this point.
            auto profile = userDataFolder.empty() ? Storage::ApplicationData::Current().LocalFolder() / "BrowserProfile"
                                                  : userDataFolder;
            // Absent options become default ones, which leave Headless unset.
            return std::make_shared<CoreWebView2Environment>(std::move(*executable), std::move(version),
                                                             std::move(profile),
                                                             options.value_or(CoreWebView2EnvironmentOptions{}));
        });
}

std::string CoreWebView2Environment::GetAvailableBrowserVersionString(
    const std::filesystem::path& browserExecutableFolder) {
    auto executable = BrowserRuntime::FindExecutable(chosenFolder(browserExecutableFolder));
    // Empty both when no executable is found and when the browser reports no version.
    return executable ? BrowserRuntime::Version(*executable) : std::string();
}

}  // namespace Dravin::Platform::Browser
