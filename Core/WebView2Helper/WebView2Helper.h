#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/WebView2Helper/DownloadProgress.h"
#include "Platform/Browser/CoreWebView2Environment.h"
#include "Platform/Storage/ApplicationDataContainer.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Dravin {

// Prepares the browser's environment variables, chooses the browser runtime (the
// installed one, else a custom folder, else the fixed-version runtime in the local data
// folder) and downloads and unpacks that fixed-version runtime.
//
// The runtime is chosen for the whole process: once a folder has given an environment,
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names it, so the host page's browser control, which
// starts from the default environment, runs the same browser. That variable is set only
// then, on the UI thread, while nothing else reads the environment.
class WebView2Helper {
public:
    static constexpr std::string_view FixedRuntimeFolderName = "FixedRuntime";
    static constexpr std::string_view FixedRuntimeVersionFolderName =
        "Microsoft.WebView2.FixedVersionRuntime.137.0.3296.93.x64";
    static constexpr std::string_view FixedRuntimeArchiveName =
        "Microsoft.WebView2.FixedVersionRuntime.137.0.3296.93.x64.zip";
    static constexpr std::string_view CustomPathSetting = "WebView2CustomPath";
    static constexpr std::chrono::milliseconds DownloadTimeout = std::chrono::minutes(10);
    // The download is copied to the archive in blocks of at most this many bytes, each
    // followed by a progress report.
    static constexpr std::size_t CopyBlockSize = 8192;

    using Environment = std::shared_ptr<Platform::Browser::CoreWebView2Environment>;

    // What the helper uses of the platform and of the system configuration; an empty
    // member takes the real one. For tests.
    struct Hooks {
        // The version of the runtime that the default environment finds; empty for none.
        std::function<std::string()> GetAvailableBrowserVersionString;
        // An environment from `folder`, or from the default runtime for an empty folder;
        // may give none.
        std::function<Architecture::Async::Task<Environment>(const std::filesystem::path& folder)>
            CreateEnvironmentAsync;
        std::function<std::optional<std::string>(const std::string& name)> GetEnvironmentVariable;
        std::function<void(const std::string& name, const std::string& value)> SetEnvironmentVariable;
        std::function<std::filesystem::path()> LocalFolder;
        std::function<std::shared_ptr<Platform::Storage::ApplicationDataContainer>()> LocalSettings;
        std::optional<std::string> RuntimeDownloadAddress;
        std::optional<std::string> RuntimeSha256;
    };
    static void SetHooks(Hooks hooks);

    // Sets the browser's start variables.
    static void ConfigureWebView2Environment();

    // The custom runtime folder from the setting, then from WEBVIEW2_RUNTIME_PATH, which
    // wins when both name existing folders.
    static void LoadCustomRuntimePath();
    static void SetCustomRuntimePath(const std::string& path);
    static std::string CustomRuntimePath();
    static void SaveCustomRuntimePath(const std::string& path);

    // Absent when the default environment finds no runtime.
    static Architecture::Async::Task<std::optional<std::string>> GetWebView2RuntimeVersionAsync();
    // The unpacked fixed-version runtime's folder, when there is one.
    static Architecture::Async::Task<std::optional<std::string>> GetFixedRuntimePathAsync();
    static Architecture::Async::Task<bool> CheckWebView2RuntimeAvailabilityAsync();

    // Tries the installed runtime, the custom folder and the fixed-version runtime in
    // turn. A failure while creating an environment ends the search and reaches the
    // caller, as does finding no runtime at all.
    static Architecture::Async::Task<Environment> CreateWebView2EnvironmentAsync();

    // Downloads (when not already done), checks and unpacks the fixed-version runtime;
    // its folder, or absent on failure, which is logged and reported. Nothing partial is
    // left behind: the archive and the folder get their names only once complete.
    static Architecture::Async::Task<std::optional<std::string>> DownloadAndExtractFixedRuntimeAsync(
        DownloadProgressReceiver progress);
    static Architecture::Async::Task<bool> DownloadAndInstallWebView2RuntimeAsync(DownloadProgressReceiver progress);
    // Whether this build names a runtime archive and its digest; without them every
    // download is refused.
    static bool IsFixedRuntimeDownloadConfigured();

    // Unpacks the ZIP archive into `destination` without its top-level folder, keeping
    // executable bits. Refuses (and stops at) an entry at the top level, an absolute name,
    // a "." or ".." piece, a link or any other entry that is not a file or a folder.
    static Architecture::Async::Task<> ExtractCabFileAsync(std::filesystem::path archive,
                                                           std::filesystem::path destination);
    // Unpacks the whole ZIP archive into the local data folder's sub-folder `folderName`
    // (one plain name), replacing files already there; refuses entries as above.
    static Architecture::Async::Task<> ExtractZipFile(std::filesystem::path archive, std::string folderName);
};

}  // namespace Dravin
