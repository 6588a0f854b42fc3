/*
 * Keeps the state of an error page and changes it from button handlers, three of them coroutines
 * that await calls supplied in dependencies_. The retry and download handlers disable their
 * button, raise Changed, await the work, then write the outcome and enable the button again.
 * Download progress takes a separate path: progressReceiver hands reports over to the dispatcher,
 * where apply copies them into the fields. The coroutines hold the page by a shared pointer across
 * their awaits, while the progress path holds it weakly.
 */
#include "Views/WebView2ErrorPage.h"

#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Models/SystemConfiguration.h"
#include "Platform/AppModel/CoreApplication.h"
#include "Platform/Storage/Launcher.h"

#include <fmt/format.h>

#include <chrono>
#include <mutex>

namespace Dravin::Views {

using Architecture::Async::Task;
using Architecture::Logger::Log;

namespace {

constexpr auto RetryDelay = std::chrono::milliseconds(500);
constexpr auto PanelCollapseDelay = std::chrono::seconds(3);
constexpr double BytesPerMebibyte = 1048576.0;

// The latest report that has not reached the UI thread yet.
struct PendingProgress {
    std::mutex mutex;
    std::optional<DownloadProgress> latest;
    // True from the moment a callback is posted until that callback takes the report; guarded by
    // mutex, like latest.
    bool posted = false;
};

}  // namespace

std::shared_ptr<WebView2ErrorPage> WebView2ErrorPage::Create(Dependencies dependencies) {
    return std::shared_ptr<WebView2ErrorPage>(new WebView2ErrorPage(std::move(dependencies)));
}

// Each function left empty gets its standard implementation, so a caller can replace just some of
// them. Dispatcher gets no default here, and the progress callback dereferences it.
WebView2ErrorPage::WebView2ErrorPage(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
    if (!dependencies_.CreateWebView2EnvironmentAsync) {
        dependencies_.CreateWebView2EnvironmentAsync = &WebView2Helper::CreateWebView2EnvironmentAsync;
    }
    if (!dependencies_.DownloadAndInstallWebView2RuntimeAsync) {
        dependencies_.DownloadAndInstallWebView2RuntimeAsync = &WebView2Helper::DownloadAndInstallWebView2RuntimeAsync;
    }
    if (!dependencies_.IsRuntimeDownloadConfigured) {
        dependencies_.IsRuntimeDownloadConfigured = &WebView2Helper::IsFixedRuntimeDownloadConfigured;
    }
    if (!dependencies_.LaunchUriAsync) {
        dependencies_.LaunchUriAsync = [](const Platform::Storage::Uri& uri) {
            return Platform::Storage::Launcher::LaunchUriAsync(uri);
        };
    }
    // Only an unset value takes the configured page; an empty string set by the caller is kept.
    if (!dependencies_.RuntimeDownloadPage) {
        dependencies_.RuntimeDownloadPage = Models::SystemConfiguration::Current().RuntimeDownloadPage;
    }
    errorText_.Text = "未找到可以使用的 WebView2 Runtime。";
}

void WebView2ErrorPage::OnNavigatedTo(const std::any& parameter) {
    // The pointer form of any_cast gives null instead of throwing when the parameter is empty or
    // holds another type. The match is exact, so a plain string literal would not count as
    // std::string. A matching message is stored, and the error text set by the constructor stays.
    if (const auto* message = std::any_cast<std::string>(&parameter)) {
        failureMessage_ = *message;
    } else {
        errorText_.Text = "Unknow exception. (Code: -10000)";
    }
    Changed.Raise();
}

Task<> WebView2ErrorPage::RetryButton_Click() {
    // One retry at a time: two would both find the runtime and show two host pages.
    if (!retryButton_.IsEnabled) co_return;
    // Held in the coroutine's frame, because this alone would not keep the page alive across the
    // awaits.
    auto self = shared_from_this();
    retryButton_.IsEnabled = false;
    errorText_.Text.clear();
    Changed.Raise();
    std::exception_ptr failure;
    try {
        auto pause = Task<>::Delay(RetryDelay);
        co_await pause;
        Log::Information("用户点击重试按钮，尝试重新初始化 WebView2...");
        auto creating = dependencies_.CreateWebView2EnvironmentAsync();
        auto environment = co_await creating;
        if (environment) {
            Log::Information("WebView2 重试成功，导航到主页面");
            dependencies_.NavigateToHostPage();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::Error("WebView2 重试失败: {0}", failure);
        errorText_.Text = "Retry failed. (Code: -10001)";
    }
    // Reached after success and failure alike, as exceptions, including one from
    // NavigateToHostPage, end in the catch above. A button left disabled would make the guard at
    // the top turn away every later click.
    retryButton_.IsEnabled = true;
    Changed.Raise();
}

Task<> WebView2ErrorPage::DownloadButton_Click() {
    if (!downloadButton_.IsEnabled) co_return;
    auto self = shared_from_this();
    Log::Information("用户点击下载按钮，开始下载固定版本 WebView2 Runtime...");
    // No await lies between the guard and this line, so a second click on the same thread finds
    // the button disabled and returns.
    downloadButton_ = {"下载中...", false};
    progressPanelVisible_ = true;
    errorText_.Visible = false;
    Changed.Raise();

    std::exception_ptr failure;
    bool installed = false;
    try {
        auto installing = dependencies_.DownloadAndInstallWebView2RuntimeAsync(progressReceiver());
        // There are three outcomes to tell apart below: an exception, true for installed, and
        // false for a download that ended without success but did not throw.
        installed = co_await installing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string message = Architecture::Logger::ExceptionText::Message(failure);
        Log::Error("下载固定版本 WebView2 Runtime 失败: {0}", message);
        downloadButton_.Content = "下载失败";
        statusText_ = "发生错误";
        errorText_ = {"下载失败: " + message, Red, true};
    } else if (installed) {
        downloadButton_.Content = "下载完成";
        statusText_ = "安装完成！";
        progressBarValue_ = 100;
        errorText_ = {"固定版本 WebView2 Runtime 安装完成，请点击重试。", Green, true};
    } else {
        downloadButton_.Content = "下载失败";
        statusText_ = "下载失败";
        // A bare false carries no reason, so the configuration decides the text: the network is
        // named only if a download is configured at all.
        errorText_ = {dependencies_.IsRuntimeDownloadConfigured() ? std::string("下载失败，请检查网络连接。")
                                                                  : std::string(DownloadNotConfiguredText),
                      Red, true};
    }
    downloadButton_.IsEnabled = true;
    Changed.Raise();

    auto pause = Task<>::Delay(PanelCollapseDelay);
    co_await pause;
    progressPanelVisible_ = false;
    Changed.Raise();
}

Task<> WebView2ErrorPage::btnOnlineDownload_Click() {
    auto self = shared_from_this();
    Log::Information("用户点击在线下载按钮");
    const std::string address = dependencies_.RuntimeDownloadPage.value_or(std::string());
    std::exception_ptr failure;
    bool launched = false;
    try {
        // The Uri is built inside the try, so an exception from its constructor is logged like a
        // failed launch instead of leaving the coroutine.
        auto launching = dependencies_.LaunchUriAsync(Platform::Storage::Uri(address));
        launched = co_await launching;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::Error("打开 WebView2 下载页面失败: {0}", Architecture::Logger::ExceptionText::Message(failure));
    } else if (launched) {
        Log::Information("成功在浏览器中打开 WebView2 下载页面: {0}", address);
    } else {
        Log::Information("无法在浏览器中打开 WebView2 下载页面");
        errorText_ = {"Unknow exception. (Code: -10002)", Orange, true};
        Changed.Raise();
    }
}

void WebView2ErrorPage::ExitButton_Click() {
    Log::Information("用户选择退出应用程序");
    Platform::AppModel::CoreApplication::Exit("the user chose to exit on the runtime error page");
}

std::string WebView2ErrorPage::SizeTextOf(const DownloadProgress& progress) {
    // A total of zero or less gives an empty text. Otherwise 52428800 of 157286400 bytes reads
    // "50.0 MB / 150.0 MB".
    if (progress.TotalBytes <= 0) return {};
    return fmt::format("{:.1f} MB / {:.1f} MB", static_cast<double>(progress.DownloadedBytes) / BytesPerMebibyte,
                       static_cast<double>(progress.TotalBytes) / BytesPerMebibyte);
}

// Merges reports so that at most one callback per receiver is queued. The first report posts;
// later ones just overwrite latest until the callback has taken it. Reports of 10, 11 and 12
// percent that arrive before the callback runs lead to one apply, with 12. Each receiver has its
// own PendingProgress, so separate downloads do not share a pending report.
DownloadProgressReceiver WebView2ErrorPage::progressReceiver() {
    auto pending = std::make_shared<PendingProgress>();
    return [weak = weak_from_this(), dispatcher = dependencies_.Dispatcher, pending](const DownloadProgress& progress) {
        {
            std::lock_guard lock(pending->mutex);
            pending->latest = progress;
            if (pending->posted) return;
            pending->posted = true;
        }
        // Posted like the download's continuation, so the last report lands before the outcome.
        dispatcher->Post([weak, pending] {
            DownloadProgress latest;
            {
                std::lock_guard lock(pending->mutex);
                // latest has a value here because it is set before the post, under the same mutex.
                // Clearing posted within this lock means that a report arriving afterwards posts a
                // new callback and is not lost.
                latest = std::move(*pending->latest);
                pending->posted = false;
            }
            // Runs with the lock released, so handlers of Changed do not hold up the reporting
            // thread. If the page has gone by now, the report is dropped.
            if (auto self = weak.lock()) self->apply(latest);
        });
    };
}

void WebView2ErrorPage::apply(const DownloadProgress& progress) {
    progressBarValue_ = progress.ProgressPercentage;
    statusText_ = progress.Status;
    sizeText_ = SizeTextOf(progress);
    Changed.Raise();
}

}  // namespace Dravin::Views
