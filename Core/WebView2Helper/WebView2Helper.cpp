/*
 * Finds a browser runtime and creates an environment from it, and starts the download or unpacking
 * of the fixed-version one. Each operation takes the current hooks from InstalledHooks, and the
 * longer ones hold on to that pointer for their whole run. The custom runtime path is the state
 * kept here: the load, set and save calls write it and environment creation reads it, so it has to
 * be loaded before an environment is asked for. Blocking transfers and unpacking go to a separate
 * thread and report back through a task.
 */
#include "Core/WebView2Helper/WebView2Helper.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/WebView2Helper/FixedRuntimeInstaller.h"
#include "Core/WebView2Helper/InstalledHooks.h"
#include "Core/WebView2Helper/ZipExtractor.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <variant>

namespace Dravin {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;
using Architecture::Basic::InvalidOperationException;
using Architecture::Logger::Log;

namespace {

const std::string additionalArgumentsVariable = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
const std::string backgroundColorVariable = "WEBVIEW2_DEFAULT_BACKGROUND_COLOR";
const std::string runtimePathVariable = "WEBVIEW2_RUNTIME_PATH";
const std::string executableFolderVariable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
const std::string noRuntimeMessage = "无法初始化 WebView2 环境。请手动安装 Microsoft Edge WebView2 Runtime。";

// Guards customRuntimePath, which is copied out under the lock and never handed out by reference.
std::mutex customRuntimePathMutex;
std::string customRuntimePath;

// The error_code form makes a missing or unreadable path count as "no folder" where the other form
// would throw.
bool isDirectory(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Runs blocking work (a transfer, an unpacking) on a thread of its own, so that it
// holds no pool thread for minutes.
template <typename F>
auto onOwnThread(F work) -> Task<std::invoke_result_t<F&>> {
    using Result = std::invoke_result_t<F&>;
    TaskCompletionSource<Result> done;
    // The thread is detached and may outlive the caller's frame, so the work has to own or share
    // all it uses; capturing a local by reference would leave it dangling.
    std::thread([done, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                done.TrySetResult();
            } else {
                done.TrySetResult(work());
            }
        } catch (...) {
            // An exception that escaped the thread function would end the process, so it is stored
            // in the task and reaches whoever awaits it.
            done.TrySetException(std::current_exception());
        }
    }).detach();
    return done.GetTask();
}

// The name is appended to the local data folder, so a separator or ".." would lead elsewhere:
// "Tools" passes, while "a/b", ".." and an empty name throw.
void requirePlainName(const std::string& folderName) {
    if (folderName.empty() || folderName == "." || folderName == ".." ||
        folderName.find_first_of("/\\") != std::string::npos) {
        throw Architecture::Basic::ArgumentException("\"" + folderName + "\" is not a plain folder name", "folderName");
    }
}

}  // namespace

void WebView2Helper::SetHooks(Hooks hooks) { InstalledHooks::Install(std::move(hooks)); }

void WebView2Helper::ConfigureWebView2Environment() {
    const auto hooks = InstalledHooks::Current();
    hooks->SetEnvironmentVariable(additionalArgumentsVariable, "--disable-features=HardwareMediaKeyHandling");
    hooks->SetEnvironmentVariable(backgroundColorVariable, "FF151515");
    Log::Information("WebView2 环境变量配置完成");
}

// There is no return after the stored setting is applied, so the variable is still looked at and
// overwrites it. If neither names an existing folder, the path keeps its earlier value. Failures
// are logged and do not reach the caller.
void WebView2Helper::LoadCustomRuntimePath() {
    try {
        const auto hooks = InstalledHooks::Current();
        const auto stored = hooks->LocalSettings()->Lookup(std::string(CustomPathSetting));
        if (stored) {
            // get_if gives null when the setting holds a value of another type, which is then
            // ignored.
            const auto* path = std::get_if<std::string>(&*stored);
            if (path != nullptr && !path->empty() && isDirectory(*path)) {
                SetCustomRuntimePath(*path);
                Log::Information("从应用设置加载自定义 WebView2 路径: {0}", *path);
            }
        }
        const auto variable = hooks->GetEnvironmentVariable(runtimePathVariable);
        if (variable && !variable->empty() && isDirectory(*variable)) {
            SetCustomRuntimePath(*variable);
            Log::Information("从环境变量加载自定义 WebView2 路径: {0}", *variable);
        }
    } catch (...) {
        Log::Error("加载自定义 WebView2 路径失败: {0}", std::current_exception());
    }
}

// The path is stored unchecked; CreateWebView2EnvironmentAsync tests that it is a folder before
// using it. The inner block releases the lock before logging.
void WebView2Helper::SetCustomRuntimePath(const std::string& path) {
    {
        std::lock_guard lock(customRuntimePathMutex);
        customRuntimePath = path;
    }
    Log::Information("设置自定义 WebView2 Runtime 路径: {0}", path);
}

std::string WebView2Helper::CustomRuntimePath() {
    std::lock_guard lock(customRuntimePathMutex);
    return customRuntimePath;
}

void WebView2Helper::SaveCustomRuntimePath(const std::string& path) {
    try {
        // The setting is written first: if that throws, the path in memory stays as it was and the
        // failure shows up in the log alone.
        InstalledHooks::Current()->LocalSettings()->Insert(std::string(CustomPathSetting), path);
        SetCustomRuntimePath(path);
        Log::Information("保存自定义 WebView2 路径: {0}", path);
    } catch (...) {
        Log::Error("保存自定义 WebView2 路径失败: {0}", std::current_exception());
    }
}

// A failed query and an empty version text both end as an absent version, so callers cannot tell
// an error from a missing runtime except in the log.
Task<std::optional<std::string>> WebView2Helper::GetWebView2RuntimeVersionAsync() {
    const auto hooks = InstalledHooks::Current();
    std::optional<std::string> version;
    try {
        // Asking runs the browser once; not on the caller's (UI) thread.
        auto query = Task<>::Run([hooks] { return hooks->GetAvailableBrowserVersionString(); });
        std::string text = co_await query;
        if (!text.empty()) version = std::move(text);
    } catch (...) {
        Log::Error("获取 WebView2 版本失败: {0}", std::current_exception());
    }
    co_return version;
}

// Does its checks before returning, so the task is already complete. An error while checking is
// logged and counts as no runtime.
Task<std::optional<std::string>> WebView2Helper::GetFixedRuntimePathAsync() {
    try {
        const auto fixedFolder = InstalledHooks::Current()->LocalFolder() / FixedRuntimeFolderName;
        const auto runtimeFolder = fixedFolder / FixedRuntimeVersionFolderName;
        if (isDirectory(fixedFolder) && isDirectory(runtimeFolder)) {
            return Task<std::optional<std::string>>::FromResult(runtimeFolder.string());
        }
    } catch (...) {
        Log::Error("检查固定版本 Runtime 路径失败: {0}", std::current_exception());
    }
    return Task<std::optional<std::string>>::FromResult(std::nullopt);
}

Task<bool> WebView2Helper::CheckWebView2RuntimeAvailabilityAsync() {
    bool available = false;
    try {
        auto version = GetWebView2RuntimeVersionAsync();
        available = (co_await version).has_value();
    } catch (...) {
        available = false;
    }
    co_return available;
}

// Tries each source in turn and moves on when one gives a null environment. For example, with a
// version found but a null result from the installed runtime, the custom folder is tried, then the
// fixed-version folder. An exception from any attempt skips the remaining ones.
Task<WebView2Helper::Environment> WebView2Helper::CreateWebView2EnvironmentAsync() {
    const auto hooks = InstalledHooks::Current();
    std::exception_ptr failure;
    try {
        Log::Information("开始检查 WebView2 运行时...");
        auto versionQuery = GetWebView2RuntimeVersionAsync();
        const auto version = co_await versionQuery;
        if (version) {
            Log::Information("检测到系统 WebView2 Runtime 版本: {0}", *version);
            auto created = hooks->CreateEnvironmentAsync({});
            auto environment = co_await created;
            if (environment) {
                Log::Information("成功使用系统 WebView2 Runtime 创建环境");
                co_return environment;
            }
        }
        Log::Debug("系统未检测到 WebView2 Runtime 或创建失败，尝试使用本地运行时...");

        const std::string custom = CustomRuntimePath();
        if (!custom.empty() && isDirectory(custom)) {
            Log::Information("尝试使用自定义 WebView2 Runtime 路径: {0}", custom);
            hooks->SetEnvironmentVariable(executableFolderVariable, custom);
            auto created = hooks->CreateEnvironmentAsync(custom);
            auto environment = co_await created;
            if (environment) {
                Log::Information("成功使用自定义 WebView2 Runtime 创建环境");
                co_return environment;
            }
        }

        auto fixedQuery = GetFixedRuntimePathAsync();
        const auto fixed = co_await fixedQuery;
        if (fixed && isDirectory(*fixed)) {
            Log::Information("尝试使用已下载的固定版本 WebView2 Runtime: {0}", *fixed);
            // Replaces the value set for the custom folder if that attempt was made and gave no
            // environment.
            hooks->SetEnvironmentVariable(executableFolderVariable, *fixed);
            auto created = hooks->CreateEnvironmentAsync(*fixed);
            auto environment = co_await created;
            if (environment) {
                Log::Information("成功使用固定版本 WebView2 Runtime 创建环境");
                co_return environment;
            }
        }

        Log::Error("所有 WebView2 初始化方法都失败了");
        // Thrown inside the try block, so that it takes the same logging path as a failed attempt.
        throw InvalidOperationException(noRuntimeMessage);
    } catch (...) {
        failure = std::current_exception();
    }
    Log::Error("WebView2 环境创建失败: {0}", Architecture::Logger::ExceptionText::Message(failure));
    // Success has already left through co_return, so failure is never null here. Rethrowing the
    // stored pointer keeps the exception's original type.
    std::rethrow_exception(failure);
}

Task<std::optional<std::string>> WebView2Helper::DownloadAndExtractFixedRuntimeAsync(
    DownloadProgressReceiver progress) {
    const auto hooks = InstalledHooks::Current();
    // Read before the thread starts and moved into it. The hooks pointer is captured as well,
    // because Install takes the hooks by reference.
    auto source = FixedRuntimeInstaller::SourceOf(*hooks);
    return onOwnThread([hooks, source = std::move(source), progress = std::move(progress)] {
        return FixedRuntimeInstaller::Install(*hooks, source, progress);
    });
}

Task<bool> WebView2Helper::DownloadAndInstallWebView2RuntimeAsync(DownloadProgressReceiver progress) {
    auto installing = DownloadAndExtractFixedRuntimeAsync(std::move(progress));
    const auto path = co_await installing;
    // Absent and empty paths both mean failure. The reason is not passed on; it is found in the
    // log and the progress reports.
    co_return path.has_value() && !path->empty();
}

bool WebView2Helper::IsFixedRuntimeDownloadConfigured() {
    return FixedRuntimeInstaller::IsConfigured(FixedRuntimeInstaller::SourceOf(*InstalledHooks::Current()));
}

// The destination must already exist, since the extractor creates only folders below it. With the
// top folder dropped, "top/bin/a" lands in "bin/a".
Task<> WebView2Helper::ExtractCabFileAsync(std::filesystem::path archive, std::filesystem::path destination) {
    return onOwnThread([archive = std::move(archive), destination = std::move(destination)] {
        ZipExtractor::Extract(archive, destination, true);
    });
}

Task<> WebView2Helper::ExtractZipFile(std::filesystem::path archive, std::string folderName) {
    try {
        requirePlainName(folderName);
    } catch (...) {
        // A bad name is delivered through the task, so the caller meets it when awaiting and no
        // thread is started.
        return Task<>::FromException(std::current_exception());
    }
    const auto folder = InstalledHooks::Current()->LocalFolder() / folderName;
    return onOwnThread([archive = std::move(archive), folder] {
        // The extractor creates one level at a time below its root, so the root and its parents
        // are made here. Top-level folders are kept: "top/bin/a" stays "top/bin/a".
        std::filesystem::create_directories(folder);
        ZipExtractor::Extract(archive, folder, false);
    });
}

}  // namespace Dravin
