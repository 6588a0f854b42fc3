/*
 * Drives the error page through its text front end: lines go in through a pipe, and the drawn text
 * is read back from a string stream. The page and the terminal live on a UI thread, so the tests
 * reach the output through that thread. A typed line takes effect at some later moment, so Type
 * waits for a condition instead of checking at once. Virtual time covers the page's delays.
 */
#include "Views/WebView2ErrorPage.h"
#include "Views/WebView2ErrorPageTerminal.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/UiThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

namespace Dravin::Testing {
namespace {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;
using ::testing::HasSubstr;
using ::testing::Not;
using Views::WebView2ErrorPage;
using Views::WebView2ErrorPageTerminal;

class WebView2ErrorPageTerminalTest : public ::testing::Test {
protected:
    WebView2ErrorPageTerminalTest() {
        // The pipe plays the keyboard: the terminal reads from input_[0] and the tests write to
        // input_[1].
        if (::pipe(input_) != 0) throw std::runtime_error("no pipe");
        WebView2ErrorPage::Dependencies dependencies;
        dependencies.Dispatcher = ui_.Dispatcher();
        dependencies.NavigateToHostPage = [] {};
        dependencies.CreateWebView2EnvironmentAsync = [] {
            return Task<WebView2Helper::Environment>::FromResult(nullptr);
        };
        dependencies.DownloadAndInstallWebView2RuntimeAsync = [this](DownloadProgressReceiver progress) {
            // The receiver is kept so that the test can send progress itself; the download stays
            // unfinished until installed_ is given a result.
            progress_ = std::move(progress);
            return installed_.GetTask();
        };
        dependencies.LaunchUriAsync = [this](const Platform::Storage::Uri&) {
            ++launches_;
            return Task<bool>::FromResult(true);
        };
        dependencies.RuntimeDownloadPage = "https://runtime.example/download";
        // The page is created first because the terminal is started on it; both steps run on the
        // UI thread.
        page_ = ui_.Run([&] { return WebView2ErrorPage::Create(std::move(dependencies)); });
        terminal_ = ui_.Run([&] {
            WebView2ErrorPageTerminal::Settings settings;
            settings.InputFd = input_[0];
            settings.Output = &output_;
            settings.InputClosed = [this] { ++closed_; };
            return WebView2ErrorPageTerminal::Start(page_, ui_.Dispatcher(), std::move(settings));
        });
    }
    ~WebView2ErrorPageTerminalTest() override {
        // The panel's delayed collapse runs instead of staying suspended.
        time_.Timers().Advance(std::chrono::seconds(5));
        ui_.Drain();
        // The terminal goes before the pipe is closed, as it reads from input_[0], and it is
        // released on the thread it was started on.
        ui_.Run([&] { terminal_.reset(); });
        if (input_[1] >= 0) ::close(input_[1]);
        ::close(input_[0]);
    }

    // Types a line and waits until `handled` holds on the UI thread.
    template <typename Condition>
    void Type(const std::string& line, Condition handled) {
        const std::string text = line + "\n";
        // Sent with its line end in one write, and a short write fails the test here instead of as
        // a later timeout.
        ASSERT_EQ(::write(input_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ASSERT_TRUE(UiThread::WaitUntil([&] { return ui_.Run(handled); })) << "typed: " << line;
    }

    // Searches everything printed since the start, so it only proves something for a text that has
    // not been shown before.
    auto Shows(const std::string& text) {
        return [this, text] { return output_.str().find(text) != std::string::npos; };
    }

    std::string Output() {
        return ui_.Run([&] { return output_.str(); });
    }

    ManualTimeScope time_;
    UiThread ui_;
    int input_[2] = {-1, -1};
    std::ostringstream output_;
    std::shared_ptr<WebView2ErrorPage> page_;
    std::shared_ptr<WebView2ErrorPageTerminal> terminal_;
    TaskCompletionSource<bool> installed_;
    DownloadProgressReceiver progress_;
    int launches_ = 0;
    int closed_ = 0;
};

TEST_F(WebView2ErrorPageTerminalTest, ThePageIsDrawnWithItsChoices) {
    const auto shown = Output();
    EXPECT_THAT(shown, HasSubstr(page_->ErrorText().Text));
    EXPECT_THAT(shown, HasSubstr("1) 在线下载"));
    EXPECT_THAT(shown, HasSubstr("2) 重试"));
    EXPECT_THAT(shown, HasSubstr("3) 下载固定版本 Runtime"));
    EXPECT_THAT(shown, Not(HasSubstr("\x1b["))) << "no colour codes off a terminal";
}

TEST_F(WebView2ErrorPageTerminalTest, ChoicesPressTheButtons) {
    Type("1", [this] { return launches_ == 1; });
    // The spaces around the number must not keep it from being recognised.
    Type(" 3 ", [this] { return static_cast<bool>(progress_); });
    EXPECT_THAT(Output(), HasSubstr("3) 下载中... [不可用]"));
    // The byte counts say half while the percentage says 25; the bar and its number must follow
    // the percentage.
    progress_(DownloadProgress{100, 50, 25, "下载中... 25%"});
    ui_.Drain();
    EXPECT_THAT(Output(), HasSubstr("[#######-----------------------] 25%  下载中... 25%"));

    // The third choice is refused while its download runs. Input that is no choice at all gets a
    // different answer, which names the valid ones.
    Type("3", Shows("该选项暂不可用"));
    Type("hello", Shows("请输入 1、2 或 3 并回车。"));

    installed_.SetResult(true);
    ui_.Drain();
    EXPECT_THAT(Output(), HasSubstr("固定版本 WebView2 Runtime 安装完成，请点击重试。"));
    // The line end directly after the text shows that the "not available" mark is gone, so the
    // choice can be used again.
    EXPECT_THAT(Output(), HasSubstr("3) 下载完成\n"));
}

TEST_F(WebView2ErrorPageTerminalTest, TheEndOfTheInputIsReported) {
    ::close(input_[1]);
    // Marks the end as closed, so that the destructor does not close the same descriptor a second
    // time. Closing the only writing end is what gives the terminal its end of input.
    input_[1] = -1;
    ASSERT_TRUE(UiThread::WaitUntil([&] { return ui_.Run([&] { return closed_; }) == 1; }));
}

}  // namespace
}  // namespace Dravin::Testing
