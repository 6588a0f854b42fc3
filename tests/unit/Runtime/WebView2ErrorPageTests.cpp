/*
 * Checks the error page's buttons by calling their handlers on the UI thread and playing the other
 * side of each operation. Completion sources hold a retry or a download open until the test ends
 * it, and virtual time moves only when the test says so, which makes the page's delays exact to
 * the millisecond. The usual order is to click, let time pass or end the operation, drain the UI
 * thread, and then look at the page and the log.
 */
#include "Core/Architecture/Logger/Log.h"
#include "Views/WebView2ErrorPage.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/UiThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Dravin::Testing {
namespace {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;
using ::testing::HasSubstr;
using Views::WebView2ErrorPage;
using namespace std::chrono_literals;

// The page on a UI thread of its own, in virtual time, with the runtime, the download and
// the launcher played by the test.
class WebView2ErrorPageTest : public ::testing::Test {
protected:
    WebView2ErrorPageTest() {
        log_.Install();
        WebView2ErrorPage::Dependencies dependencies;
        dependencies.Dispatcher = ui_.Dispatcher();
        dependencies.NavigateToHostPage = [this] { ++navigations_; };
        dependencies.CreateWebView2EnvironmentAsync = [this] {
            ++creations_;
            // The task is fetched at each call, so a test can put a fresh source in environment_
            // between two retries.
            return environment_.GetTask();
        };
        dependencies.DownloadAndInstallWebView2RuntimeAsync = [this](DownloadProgressReceiver progress) {
            progress_ = std::move(progress);
            return installed_.GetTask();
        };
        // Asked through this at call time, so the download table can switch it from case to case.
        dependencies.IsRuntimeDownloadConfigured = [this] { return downloadConfigured_; };
        dependencies.LaunchUriAsync = [this](const Platform::Storage::Uri& uri) {
            launched_ = uri.ToString();
            return launchResult_;
        };
        dependencies.RuntimeDownloadPage = "https://runtime.example/download";
        page_ = ui_.Run([&] { return WebView2ErrorPage::Create(std::move(dependencies)); });
    }
    ~WebView2ErrorPageTest() override {
        // Work still queued on the UI thread may use the members and write to the log, so it runs
        // before either goes away.
        ui_.Drain();
        Architecture::Logger::Log::CloseAndFlush();
    }

    template <typename F>
    void OnUi(F work) {
        // What the handler returns is dropped, not waited for: a retry, for one, cannot finish
        // until the test moves the clock, so waiting here would block the test.
        ui_.Run([&] { (void)work(); });
    }

    // Lets virtual time pass, then whatever it released run on the UI thread.
    void Pass(std::chrono::milliseconds span) {
        time_.Timers().Advance(span);
        ui_.Drain();
    }

    std::string Lines() const { return log_.Lines(); }

    ManualTimeScope time_;
    CapturedLog log_{CapturedLog::Options{.Logger = {.MinimumLevel = Architecture::Logger::LogEventLevel::Debug},
                                          .InstallNow = false}};
    UiThread ui_;
    std::shared_ptr<WebView2ErrorPage> page_;
    int navigations_ = 0;
    int creations_ = 0;
    TaskCompletionSource<WebView2Helper::Environment> environment_;
    TaskCompletionSource<bool> installed_;
    bool downloadConfigured_ = true;
    DownloadProgressReceiver progress_;
    std::string launched_;
    Task<bool> launchResult_ = Task<bool>::FromResult(true);
};

// A text parameter is stored for FailureMessage and leaves the shown text alone; a parameter of
// another type, such as the number 42, shows an error code instead.
TEST_F(WebView2ErrorPageTest, TheNavigationParameterIsKeptWhenItIsAText) {
    const auto initial = page_->ErrorText().Text;
    ui_.Run([&] { page_->OnNavigatedTo(std::any(std::string("no runtime"))); });
    EXPECT_EQ(page_->FailureMessage(), "no runtime");
    EXPECT_EQ(page_->ErrorText().Text, initial) << "kept, not shown";

    ui_.Run([&] { page_->OnNavigatedTo(std::any(42)); });
    EXPECT_EQ(page_->ErrorText().Text, "Unknow exception. (Code: -10000)");
}

// A retry clears the old message, disables its button, pauses for 500 ms and only then asks for an
// environment.
TEST_F(WebView2ErrorPageTest, ARetryThatFindsARuntimeShowsTheHostPageOnce) {
    OnUi([&] { return page_->RetryButton_Click(); });
    OnUi([&] { return page_->RetryButton_Click(); });  // a second click while the first runs
    EXPECT_FALSE(page_->RetryButton().IsEnabled);
    EXPECT_EQ(page_->ErrorText().Text, "");
    // One millisecond short of the pause nothing may have been created; the next one releases it.
    Pass(499ms);
    EXPECT_EQ(creations_, 0);
    Pass(1ms);
    EXPECT_EQ(creations_, 1);
    EXPECT_THAT(Lines(), HasSubstr("用户点击重试按钮，尝试重新初始化 WebView2..."));

    environment_.SetResult(std::make_shared<Platform::Browser::CoreWebView2Environment>(
        "/chromium", "1.2.3.4", "/profile", Platform::Browser::CoreWebView2EnvironmentOptions{}));
    ui_.Drain();
    EXPECT_EQ(navigations_, 1);
    // Still one creation and one navigation after two clicks: the second click was dropped, not
    // queued until the first had ended.
    EXPECT_EQ(creations_, 1);
    EXPECT_THAT(Lines(), HasSubstr("WebView2 重试成功，导航到主页面"));
}

// A retry that throws shows a code and logs the cause, while one that ends with no environment
// leaves the message empty. Both enable the button again, so the user can go on trying.
TEST_F(WebView2ErrorPageTest, RetryOutcomesWithoutARuntime) {
    OnUi([&] { return page_->RetryButton_Click(); });
    Pass(500ms);
    environment_.SetException(std::make_exception_ptr(std::runtime_error("still nothing")));
    ui_.Drain();
    EXPECT_EQ(page_->ErrorText().Text, "Retry failed. (Code: -10001)");
    EXPECT_TRUE(page_->RetryButton().IsEnabled);
    EXPECT_THAT(Lines(), HasSubstr("WebView2 重试失败: std::runtime_error: still nothing"));

    // A completion source can be completed only once, so the second retry needs a new one.
    environment_ = {};
    OnUi([&] { return page_->RetryButton_Click(); });
    Pass(500ms);
    environment_.SetResult(nullptr);
    ui_.Drain();
    EXPECT_EQ(page_->ErrorText().Text, "") << "no environment and no failure: nothing to say";
    EXPECT_EQ(navigations_, 0);
    EXPECT_TRUE(page_->RetryButton().IsEnabled);
}

// Runs the download through its four endings. In each of them the button comes back and the panel
// stays for three more seconds before it closes.
TEST_F(WebView2ErrorPageTest, ADownloadShowsItsProgressAndOutcome) {
    struct Case {
        const char* name;
        bool configured;
        // Ends the download in the way the case needs, by completing the source that the page is
        // waiting on.
        std::function<void(TaskCompletionSource<bool>&)> end;
        std::string button;
        std::string status;
        std::string error;
        Architecture::Basic::Color colour;
        std::int32_t bar;
    };
    // The second and third cases both end with false; only the answer to whether a download is
    // configured decides which text is shown. Success moves the bar to 100, while the other
    // endings leave it at the last report, 40.
    const std::vector<Case> cases{
        {"installed", true, [](auto& done) { done.SetResult(true); }, "下载完成", "安装完成！",
         "固定版本 WebView2 Runtime 安装完成，请点击重试。", WebView2ErrorPage::Green, 100},
        {"not installed", true, [](auto& done) { done.SetResult(false); }, "下载失败", "下载失败",
         "下载失败，请检查网络连接。", WebView2ErrorPage::Red, 40},
        {"no archive configured", false, [](auto& done) { done.SetResult(false); }, "下载失败", "下载失败",
         std::string(WebView2ErrorPage::DownloadNotConfiguredText), WebView2ErrorPage::Red, 40},
        {"failed", true,
         [](auto& done) { done.SetException(std::make_exception_ptr(std::runtime_error("disk full"))); }, "下载失败",
         "发生错误", "下载失败: disk full", WebView2ErrorPage::Red, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case completed its source, so each round gets a new one before the click
        // that fetches the task.
        installed_ = {};
        downloadConfigured_ = c.configured;
        OnUi([&] { return page_->DownloadButton_Click(); });
        // Checked without a drain: the click must have switched the page over by the time its
        // handler first gives way.
        EXPECT_EQ(page_->DownloadButton().Content, "下载中...");
        EXPECT_FALSE(page_->DownloadButton().IsEnabled);
        EXPECT_TRUE(page_->ProgressPanelVisible());
        EXPECT_FALSE(page_->ErrorText().Visible);
        OnUi([&] { return page_->DownloadButton_Click(); });  // disabled: nothing starts

        // Reports arrive from the download's thread; the last one lands before the outcome.
        progress_(DownloadProgress{1048576 * 48, 1048576 * 12, 12, "下载中... 12%"});
        // The counts are total first, then received: 38 of 48 MB. The percentage of 40 is
        // deliberately not their ratio, so the bar shows that it follows the percentage and the
        // size text that it follows the counts.
        progress_(DownloadProgress{1048576 * 48, 1048576 * 38, 40, "下载中... 40%"});
        c.end(installed_);
        ui_.Drain();

        EXPECT_EQ(page_->DownloadButton().Content, c.button);
        EXPECT_TRUE(page_->DownloadButton().IsEnabled);
        EXPECT_EQ(page_->StatusText(), c.status);
        EXPECT_EQ(page_->ProgressBarValue(), c.bar);
        // Holds for the successful case too: the bar is filled up, but the size text keeps the
        // last reported counts.
        EXPECT_EQ(page_->SizeText(), "38.0 MB / 48.0 MB");
        EXPECT_EQ(page_->ErrorText().Text, c.error);
        EXPECT_EQ(page_->ErrorText().Foreground, c.colour);
        EXPECT_TRUE(page_->ErrorText().Visible);
        EXPECT_TRUE(page_->ProgressPanelVisible());
        // The panel is still there after 2999 ms and gone after 3000, which also leaves it closed
        // for the next case.
        Pass(2999ms);
        EXPECT_TRUE(page_->ProgressPanelVisible());
        Pass(1ms);
        EXPECT_FALSE(page_->ProgressPanelVisible());
    }
    EXPECT_THAT(Lines(), HasSubstr("下载固定版本 WebView2 Runtime 失败: disk full"));
}

// A megabyte is 1048576 bytes, so 78643200 of 157286400 gives 75.0 of 150.0. 52429 bytes are just
// over 0.05 MB and round up to 0.1. With a total of 0 the text is empty, whatever was received.
TEST_F(WebView2ErrorPageTest, SizesAreShownOnlyWithATotal) {
    EXPECT_EQ(WebView2ErrorPage::SizeTextOf({157286400, 78643200, 25, ""}), "75.0 MB / 150.0 MB");
    EXPECT_EQ(WebView2ErrorPage::SizeTextOf({1048576, 52429, 2, ""}), "0.1 MB / 1.0 MB");
    EXPECT_EQ(WebView2ErrorPage::SizeTextOf({0, 5000, 0, "x"}), "");
}

TEST_F(WebView2ErrorPageTest, TheDownloadPageOpensInTheUsersBrowser) {
    // The launcher's task is already complete when it is returned, so the outcome is checked
    // straight after the click without a drain.
    OnUi([&] { return page_->btnOnlineDownload_Click(); });
    EXPECT_EQ(launched_, "https://runtime.example/download");
    EXPECT_THAT(Lines(), HasSubstr("成功在浏览器中打开 WebView2 下载页面: https://runtime.example/download"));

    // A launcher that answers false is shown to the user as a code in orange.
    launchResult_ = Task<bool>::FromResult(false);
    OnUi([&] { return page_->btnOnlineDownload_Click(); });
    EXPECT_EQ(page_->ErrorText().Text, "Unknow exception. (Code: -10002)");
    EXPECT_EQ(page_->ErrorText().Foreground, WebView2ErrorPage::Orange);
    EXPECT_THAT(Lines(), HasSubstr("无法在浏览器中打开 WebView2 下载页面"));

    launchResult_ = Task<bool>::FromException(std::make_exception_ptr(std::runtime_error("no launcher")));
    OnUi([&] { return page_->btnOnlineDownload_Click(); });
    // Only the message of the exception is logged here; the log line for a failed retry puts its
    // type in front.
    EXPECT_THAT(Lines(), HasSubstr("打开 WebView2 下载页面失败: no launcher"));
}

}  // namespace
}  // namespace Dravin::Testing
