#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Basic/Color.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Core/WebView2Helper/DownloadProgress.h"
#include "Core/WebView2Helper/WebView2Helper.h"
#include "Platform/AppModel/CoreDispatcher.h"
#include "Platform/Storage/Uri.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Dravin::Views {

// The page shown instead of the host page when no browser runtime works: it retries,
// downloads and unpacks the fixed-version runtime with a progress display, or opens the
// runtime's download page. It holds the state of its elements; a front end shows them and
// calls the handlers. Everything runs on the UI thread.
class WebView2ErrorPage final : public std::enable_shared_from_this<WebView2ErrorPage> {
public:
    static constexpr Architecture::Basic::Color Green = Architecture::Basic::Color::FromArgb(0xFF, 0x00, 0x80, 0x00);
    static constexpr Architecture::Basic::Color Red = Architecture::Basic::Color::FromArgb(0xFF, 0xFF, 0x00, 0x00);
    static constexpr Architecture::Basic::Color Orange = Architecture::Basic::Color::FromArgb(0xFF, 0xFF, 0xA5, 0x00);
    // A download refused because this build names no runtime archive: no network is to blame.
    static constexpr std::string_view DownloadNotConfiguredText =
        "下载失败：此版本未配置 Runtime 下载 (the runtime download is not configured in this build)。";

    // An empty member takes the real one.
    struct Dependencies {
        std::shared_ptr<Platform::AppModel::CoreDispatcher> Dispatcher;
        // Shows the host page in this page's frame.
        std::function<void()> NavigateToHostPage;
        std::function<Architecture::Async::Task<WebView2Helper::Environment>()> CreateWebView2EnvironmentAsync;
        std::function<Architecture::Async::Task<bool>(DownloadProgressReceiver)> DownloadAndInstallWebView2RuntimeAsync;
        // Whether a download can happen at all; a failed one then blames the network.
        std::function<bool()> IsRuntimeDownloadConfigured;
        std::function<Architecture::Async::Task<bool>(const Platform::Storage::Uri&)> LaunchUriAsync;
        std::optional<std::string> RuntimeDownloadPage;
    };

    struct TextBlock {
        std::string Text;
        std::optional<Architecture::Basic::Color> Foreground;  // absent: the default colour
        bool Visible = true;
    };
    struct Button {
        std::string Content;
        bool IsEnabled = true;
    };

    static std::shared_ptr<WebView2ErrorPage> Create(Dependencies dependencies);

    void OnNavigatedTo(const std::any& parameter);
    Architecture::Async::Task<> RetryButton_Click();
    Architecture::Async::Task<> DownloadButton_Click();
    Architecture::Async::Task<> btnOnlineDownload_Click();
    // Ends the application; no element leads to it.
    void ExitButton_Click();

    const TextBlock& ErrorText() const { return errorText_; }
    bool ProgressPanelVisible() const { return progressPanelVisible_; }
    const Button& OnlineDownloadButton() const { return onlineDownloadButton_; }
    const Button& RetryButton() const { return retryButton_; }
    const Button& DownloadButton() const { return downloadButton_; }
    const std::string& StatusText() const { return statusText_; }
    std::int32_t ProgressBarValue() const { return progressBarValue_; }
    const std::string& SizeText() const { return sizeText_; }
    // The failure that brought the page up, kept and not shown.
    const std::optional<std::string>& FailureMessage() const { return failureMessage_; }

    // Raised after elements changed.
    Architecture::Event::TypedEvent<> Changed;

    // "12.0 MB / 48.0 MB" for a report with a total, else empty.
    static std::string SizeTextOf(const DownloadProgress& progress);

private:
    explicit WebView2ErrorPage(Dependencies dependencies);

    // Hands reports to the UI thread, the latest one when several arrive before it runs,
    // in order with the download's own continuation.
    DownloadProgressReceiver progressReceiver();
    void apply(const DownloadProgress& progress);

    Dependencies dependencies_;
    TextBlock errorText_;
    bool progressPanelVisible_ = false;
    Button onlineDownloadButton_{"在线下载"};
    Button retryButton_{"重试"};
    Button downloadButton_{"下载固定版本 Runtime"};
    std::string statusText_;
    std::int32_t progressBarValue_ = 0;
    std::string sizeText_;
    std::optional<std::string> failureMessage_;
};

}  // namespace Dravin::Views
