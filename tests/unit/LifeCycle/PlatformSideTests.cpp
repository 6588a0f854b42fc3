/*
 * Checks where the application meets the operating system: process signals, and the error page
 * with and without a terminal. The signal test sends real signals to its own process and waits for
 * their effect. The page tests bypass Launch, build the page from its settings and navigate to it
 * on the UI thread, with callbacks and streams that record what it does.
 */
#include "LifeCycleFixture.h"

#include "App/ProcessSignals.h"
#include "App/WebView2ErrorPageHost.h"
#include "Platform/AppModel/CoreApplication.h"

#include <gmock/gmock.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <sstream>

namespace Dravin::Testing {
namespace {

using ::testing::HasSubstr;

class PlatformSideTest : public LifeCycleFixture {};

TEST_F(PlatformSideTest, ContinueResumesAndEndSignalsExit) {
    // Atomic because the exit callback can run on another thread than the polling one. The reason
    // is stored before the count goes up, so it is complete once the count reads 1.
    std::atomic<int> exits{0};
    std::string reason;
    Platform::AppModel::CoreApplication::OverrideExit([&](std::string_view why, int) {
        reason = why;
        ++exits;
    });
    Create();
    Launch();
    // Must be in place before the signals are sent: the default action of SIGTERM would end the
    // test process.
    auto signals = ui_.Run([&] { return App::ProcessSignals::Watch(app_); });

    ::kill(::getpid(), SIGCONT);
    // The signal is handled asynchronously, so the effect is polled for rather than expected at
    // once.
    EXPECT_TRUE(UiThread::WaitUntil([&] { return Lines().find("App is resuming...") != std::string::npos; }));
    ::kill(::getpid(), SIGTERM);
    EXPECT_TRUE(UiThread::WaitUntil([&] { return exits.load() == 1; }));
    EXPECT_EQ(reason, "SIGTERM");

    ui_.Run([&] { signals.reset(); });
    // The callback refers to local variables of this test, so it has to be removed before they go.
    Platform::AppModel::CoreApplication::OverrideExit(nullptr);
}

TEST_F(PlatformSideTest, WithoutATerminalTheErrorPageEndsTheProgram) {
    std::ostringstream errors;
    int ended = 0;
    std::string reason;
    App::WebView2ErrorPageHost::Settings settings;
    settings.Dispatcher = ui_.Dispatcher();
    settings.NavigateToHostPage = [] {};
    settings.EndProgram = [&](std::string_view why, int status) {
        reason = why;
        ended = status;
    };
    settings.HasTerminal = [] { return false; };
    settings.Errors = &errors;
    const auto type = App::WebView2ErrorPageHost::Type(settings);
    // Create alone is enough to have the log configured, which the check on Lines below relies on.
    Create();

    ui_.Run([&] { type.Create()->OnNavigatedTo(std::any(std::string("no runtime works"))); });

    EXPECT_EQ(ended, App::WebView2ErrorPageHost::NoTerminalStatus);
    EXPECT_EQ(reason, "no terminal to show the runtime error page on");
    EXPECT_THAT(errors.str(), HasSubstr("dravin: no runtime works"));
    EXPECT_THAT(Lines(), HasSubstr("there is no terminal to show the runtime error page on"));
}

TEST_F(PlatformSideTest, OnATerminalTheErrorPageIsShown) {
    // The pipe takes the place of the keyboard. Its write end stays open and unused, so the page
    // sees neither input nor an end of file.
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    std::ostringstream output;
    App::WebView2ErrorPageHost::Settings settings;
    settings.Dispatcher = ui_.Dispatcher();
    settings.NavigateToHostPage = [] {};
    settings.EndProgram = [](std::string_view, int) {};
    settings.HasTerminal = [] { return true; };
    settings.InputFd = input[0];
    settings.Output = &output;
    const auto type = App::WebView2ErrorPageHost::Type(settings);
    auto page = ui_.Run([&] {
        auto made = type.Create();
        made->OnNavigatedTo(std::any(std::string("no runtime works")));
        return made;
    });
    // The text is read on the UI thread, where the page was navigated, so the read cannot overlap
    // with work done there.
    EXPECT_THAT(ui_.Run([&] { return output.str(); }), HasSubstr("2) 重试"));
    // The page goes before the descriptors are closed, since it was given the read end as its
    // input.
    ui_.Run([&] { page.reset(); });
    ::close(input[0]);
    ::close(input[1]);
}

}  // namespace
}  // namespace Dravin::Testing
