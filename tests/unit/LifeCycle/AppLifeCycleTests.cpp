/*
 * Drives the application through launch, prelaunch, protocol activation, focus changes,
 * suspension, resuming and failures. Each test sets its conditions on the fixture, calls Create
 * and usually Launch, then compares the recorded steps and the log text. Steps show which outside
 * calls were made and in what order, while the log shows what the application reported. Conditions
 * held in environment_ or dependencies_ are set before Create.
 */
#include "LifeCycleFixture.h"

#include "App/ExtendedExecutionSession.h"
#include "Core/Architecture/Event/EventBus.h"

#include <gmock/gmock.h>

namespace Dravin::Testing {
namespace {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;
using Platform::Browser::WindowActivationState;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Each text must follow the one before it in `lines`.
void ExpectInOrder(const std::string& lines, const std::vector<std::string>& texts) {
    // The search goes on behind the previous match, so a text listed twice needs two occurrences,
    // as with the repeated "App is resuming..." below.
    std::size_t at = 0;
    for (const auto& text : texts) {
        const auto found = lines.find(text, at);
        // ASSERT_NE leaves only this helper; the calling test is marked as failed but carries on.
        ASSERT_NE(found, std::string::npos) << "\"" << text << "\" missing or out of order in\n" << lines;
        at = found + text.size();
    }
}

class AppLifeCycleTest : public LifeCycleFixture {};

TEST_F(AppLifeCycleTest, ConstructionAndLaunchRunInOrder) {
    Create();
    Launch();

    // ElementsAre compares the whole list, so an extra or repeated step fails as surely as a
    // missing one. The environment variables are recorded by name only, without their values.
    EXPECT_THAT(Steps(), ElementsAre("ConfigureLogger", "Set WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                                     "Set WEBVIEW2_DEFAULT_BACKGROUND_COLOR", "CreateEnvironment", "Navigate Entrance",
                                     "Focus true"));
    ExpectInOrder(Lines(), {"WebView2 环境变量配置完成", "App started, V2.0.0, lang: fr-FR,en-US, OS: Win",
                            "开始创建 WebView2 环境...", "WebView2 环境创建成功", "导航到 Entrance 页面...",
                            "StartExtendedExecutionSession result: Allowed"});
    EXPECT_EQ(app_->RequiresPointerMode(), App::ApplicationRequiresPointerMode::WhenRequested);
    EXPECT_TRUE(app_->MainWindow()->Visible());
    EXPECT_EQ(app_->MainWindow()->Content()->SourcePageType(), "Dravin::Views::Entrance");
}

TEST_F(AppLifeCycleTest, APrelaunchOnlyMakesTheFrame) {
    Create();
    Launch({true, ""});
    ASSERT_NE(app_->MainWindow()->Content(), nullptr);
    // The window's content is the frame and the frame's content is the page: after a prelaunch the
    // first exists and the second is still null.
    EXPECT_EQ(app_->MainWindow()->Content()->Content(), nullptr);
    EXPECT_FALSE(app_->MainWindow()->Visible());
    EXPECT_THAT(Lines(), Not(HasSubstr("StartExtendedExecutionSession")));
    // Kept so that the next launch can be shown to reuse this very frame rather than an equal one.
    const auto frame = app_->MainWindow()->Content();

    ClearSteps();
    Launch();
    EXPECT_THAT(Steps(), ElementsAre("CreateEnvironment", "Navigate Entrance", "Focus true"));
    EXPECT_EQ(app_->MainWindow()->Content(), frame) << "the frame is made once";
    // ClearSteps leaves the log alone, but the text was absent before the second launch, so that
    // launch must have written it.
    EXPECT_THAT(Lines(), HasSubstr("StartExtendedExecutionSession result: Allowed"));

    ClearSteps();
    Launch();
    EXPECT_THAT(Steps(), ElementsAre("Focus true")) << "a page is shown: only activation again";
}

TEST_F(AppLifeCycleTest, WithoutARuntimeTheErrorPageShowsTheFailure) {
    // The task has already failed when the application asks for it. The exception's message should
    // turn up twice: in the log and as the parameter handed to the error page, which RecordingPage
    // appends to its step.
    environment_ = Task<WebView2Helper::Environment>::FromException(
        std::make_exception_ptr(std::runtime_error("无法初始化 WebView2 环境。")));
    Create();
    Launch();
    EXPECT_THAT(Steps(), ElementsAre("ConfigureLogger", "Set WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                                     "Set WEBVIEW2_DEFAULT_BACKGROUND_COLOR", "CreateEnvironment",
                                     "Navigate WebView2ErrorPage 无法初始化 WebView2 环境。", "Focus true"));
    EXPECT_THAT(Lines(), HasSubstr("WebView2 环境创建失败: 无法初始化 WebView2 环境。"));
    EXPECT_EQ(app_->MainWindow()->Content()->SourcePageType(), "Dravin::Views::WebView2ErrorPage");
}

TEST_F(AppLifeCycleTest, ALaunchWhileTheRuntimeIsSoughtStartsNoSecondSearch) {
    // Holding the task open keeps the first search unfinished while the second launch arrives.
    // With a completed task the first launch would already have shown its page and the overlap
    // would not be tested.
    TaskCompletionSource<WebView2Helper::Environment> pending;
    environment_ = pending.GetTask();
    Create();
    Launch();
    Launch();
    // A null environment is enough here, as the page is a recording one; what counts is that the
    // task completes. The drain then lets the work this sets off on the UI thread finish before
    // the steps are read.
    pending.SetResult(nullptr);
    ui_.Drain();
    const auto steps = Steps();
    // Counting instead of comparing the whole list leaves open how often the two launches set the
    // focus.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "CreateEnvironment"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "Navigate Entrance"), 1);
}

TEST_F(AppLifeCycleTest, OnlyAProtocolActivationShowsAPage) {
    Create();
    // Default arguments carry no protocol activation, so not even the frame is made, unlike after
    // a prelaunch.
    ui_.Run([&] { app_->Activate(App::ActivatedEventArgs{}); });
    ui_.Drain();
    EXPECT_THAT(Steps(), Not(::testing::Contains("CreateEnvironment")));
    EXPECT_EQ(app_->MainWindow()->Content(), nullptr);

    ui_.Run([&] {
        app_->Activate(
            App::ActivatedEventArgs{App::ActivationKind::Protocol, Platform::Storage::Uri("velmora-dravin:open?x=1")});
    });
    ui_.Drain();
    // IsSupersetOf ignores order and lets the construction steps pass; the order is checked on the
    // log lines instead. The address appears in the step only if it reaches the page as a
    // std::string, since RecordingPage leaves out other parameter types.
    EXPECT_THAT(Steps(), ::testing::IsSupersetOf(
                             {"CreateEnvironment", "Navigate Entrance velmora-dravin:open?x=1", "Focus true"}));
    ExpectInOrder(Lines(),
                  {"开始创建 WebView2 环境 (Protocol Activation)...", "WebView2 环境创建成功 (Protocol Activation)",
                   "导航到 Entrance 页面 (Protocol Activation)...", "StartExtendedExecutionSession result: Allowed"});
}

TEST_F(AppLifeCycleTest, AConsoleRequestsNoExtendedExecution) {
    // The fixture's destructor takes this override back.
    Platform::AppModel::AnalyticsInfo::OverrideDeviceFamily("Windows.Xbox");
    Create();
    Launch();
    EXPECT_THAT(Steps(), ::testing::Contains("Focus true"));
    EXPECT_THAT(Lines(), Not(HasSubstr("StartExtendedExecutionSession")));
}

TEST_F(AppLifeCycleTest, ExtendedExecutionOutcomesAreLogged) {
    App::ExtendedExecutionSession::OverrideResult(App::ExtendedExecutionResult::Denied);
    Create();
    Launch();
    // The fixture's destructor does not reset this override, so it is taken back here, before the
    // check, and does not carry over into later tests.
    App::ExtendedExecutionSession::OverrideResult(std::nullopt);
    EXPECT_THAT(Lines(), HasSubstr("StartExtendedExecutionSession result: Denied"));
}

TEST_F(AppLifeCycleTest, WindowActivationSetsTheFocusFlag) {
    Create();
    Launch();
    ClearSteps();
    // Of the three states only Deactivated clears the flag. Both kinds of activation set it, and
    // the repeated true is passed on too.
    ui_.Run([&] {
        app_->MainWindow()->RaiseActivated(WindowActivationState::Deactivated);
        app_->MainWindow()->RaiseActivated(WindowActivationState::PointerActivated);
        app_->MainWindow()->RaiseActivated(WindowActivationState::CodeActivated);
    });
    EXPECT_THAT(Steps(), ElementsAre("Focus false", "Focus true", "Focus true"));
}

TEST_F(AppLifeCycleTest, ResumingAfterASuspensionPromptsThePageOnce) {
    std::vector<std::string> prompts;
    // The handler can run on a thread other than the test's, so it appends under this lock.
    std::mutex promptsMutex;
    const auto token = Architecture::Event::EventBus::SubscribeNotification<std::string>(
        Architecture::Event::EType::PromptMsg, [&](const std::string& text) {
            std::lock_guard lock(promptsMutex);
            prompts.push_back(text);
            return Task<>::CompletedTask();
        });
    Create();
    Launch();

    // No suspension came before this call, so it must be logged without a prompt.
    ui_.Run([&] { app_->Resume(); });
    // Suspend is started on the UI thread and its task handed back, so that Get waits on the
    // test's thread and leaves the UI thread free to finish the work. Without the wait the next
    // Resume could overtake the suspension.
    ui_.Run([&] {
           app_->EnterBackground();
           return app_->Suspend();
       })
        .Get();
    // Three resumes are logged in all, but only this one follows a suspension; the one after it
    // must find nothing left to prompt for.
    ui_.Run([&] { app_->Resume(); });
    ui_.Run([&] { app_->Resume(); });
    ui_.Drain();
    // The handler refers to local variables, so it has to be unsubscribed before the test returns.
    Architecture::Event::EventBus::UnsubscribeNotification(Architecture::Event::EType::PromptMsg, token);

    EXPECT_THAT(prompts, ElementsAre("ResumingTips"));
    ExpectInOrder(Lines(), {"App is resuming...", "App entered background.", "App is suspending...",
                            "App is resuming...", "App is resuming..."});
}

TEST_F(AppLifeCycleTest, FailuresNobodyCaughtAreLoggedAndTheApplicationRunsOn) {
    Create();
    Launch();
    // The handler's exception has no one to catch it, because the task from Suspend is dropped on
    // purpose. It must arrive in the log through the unhandled exception report.
    ui_.Run([&] {
        app_->Suspending.Add([](App::SuspendingEventArgs&) { throw std::logic_error("suspension broke"); });
        (void)app_->Suspend();
    });
    { auto lost = Task<>::FromException(std::make_exception_ptr(std::runtime_error("nobody waited"))); }
    // The block above destroyed a failed task that nobody waited for, which is what brings up the
    // unobserved report. This call then proves that the UI thread still takes work and returns
    // results.
    EXPECT_EQ(ui_.Run([] { return 7; }), 7) << "the UI thread runs on";
    EXPECT_THAT(Lines(), HasSubstr("OnUnhandledException, Handled: Falsestd::logic_error: suspension broke"));
    EXPECT_THAT(Lines(), HasSubstr("OnUnobservedException, Observed: Falsestd::runtime_error: nobody waited"));
}

TEST_F(AppLifeCycleTest, APageThatCannotBeMadeIsReported) {
    // Has to be replaced before Create, which is where the application is given its dependencies.
    dependencies_.HostPage = App::PageType{"Dravin::Views::Entrance", []() -> std::shared_ptr<App::Page> {
                                               throw std::runtime_error("no browser control");
                                           }};
    Create();
    Launch();
    // The expected text names the page type that failed to load, not the factory's own message "no
    // browser control".
    EXPECT_THAT(
        Lines(),
        HasSubstr(
            "OnUnhandledException, Handled: Falsestd::runtime_error: Failed to load Page Dravin::Views::Entrance"));
    // The frame survives the failed navigation empty, and the window is activated all the same.
    EXPECT_EQ(app_->MainWindow()->Content()->Content(), nullptr);
    EXPECT_THAT(Steps(), ::testing::Contains("Focus true"));
}

}  // namespace
}  // namespace Dravin::Testing
