// Starts real headless Chromium through the browser stand-in and drives the fixture page.

#include "Platform/AppModel/CoreDispatcher.h"
#include "Platform/Browser/ChromiumWebView2.h"
#include "Platform/Browser/CoreWebView2Environment.h"
#include "fixtures/HangLimit.h"
#include "fixtures/PageGreeting.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Dravin::Platform::AppModel::CoreDispatcher;
using Dravin::Platform::AppModel::CoreDispatcherPriority;
using namespace Dravin::Platform::Browser;
using Dravin::Testing::GreetingMessage;
using Dravin::Testing::HangLimit;
using nlohmann::json;

namespace {

constexpr const char* appHost = "dravin.localhost";
constexpr const char* foreignHost = "elsewhere.localhost";
// Compared whole with a message's origin, so it ends without a slash; a path such as "/index.html"
// is appended to it.
const std::string appOrigin = "http://dravin.localhost";

// Three steps up from tests/e2e/Browser/ and the file name lead to tests, then down to
// tests/fixtures/web. Moving this source to another depth breaks the path.
std::filesystem::path fixtureWeb() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "web";
}

struct Received {
    std::string json;
    std::string origin;
};

// Holds one browser, one page and one set of recorded events for the whole suite, because the
// members are static. The suite's setup loads the page and waits for its first messages; the tests
// then read those records or run scripts in the same page. What one test changes in the page or
// adds to the records stays for the tests after it, so their order matters.
class BrowserEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        profile_.emplace();
        dispatcher_ = CoreDispatcher::Create();
        dispatcher_->Start();
        CoreWebView2EnvironmentOptions options;
        options.Headless = true;
        auto environment = CoreWebView2Environment::CreateAsync({}, profile_->Path(), options).Get();
        control_ = ChromiumWebView2::Create(dispatcher_, environment);
        control_->EnsureCoreWebView2Async().Get();
        core_ = control_->CoreWebView2();

        // Both handlers are added before the first navigation, so that its early messages and its
        // completion are recorded. Each changes the records under the lock and then wakes waitFor.
        core_->WebMessageReceived.Add([](const CoreWebView2WebMessageReceivedEventArgs& args) {
            std::lock_guard lock(mutex_);
            messages_.push_back({args.WebMessageAsJson(), args.Source()});
            changed_.notify_all();
        });
        core_->NavigationCompleted.Add([](const CoreWebView2NavigationCompletedEventArgs& args) {
            std::lock_guard lock(mutex_);
            completed_.push_back(args);
            changed_.notify_all();
        });
        onUiThread([] {
            // Both hosts serve the same folder, so their pages differ by origin and not by
            // content. The mappings precede Navigate, which already needs them.
            core_->SetVirtualHostNameToFolderMapping(appHost, fixtureWeb(), CoreWebView2HostResourceAccessKind::Allow);
            core_->SetVirtualHostNameToFolderMapping(foreignHost, fixtureWeb(),
                                                     CoreWebView2HostResourceAccessKind::Allow);
            core_->Navigate(appOrigin + "/index.html");
        });
        // Three messages: the page, the other site's frame, the sandboxed frame.
        waitFor([] { return messages_.size() >= 3 && !completed_.empty(); });
    }

    // Takes things down in reverse: the browser is closed and waited for while the dispatcher
    // still runs, and the profile folder is let go last, when nothing here uses it any more.
    static void TearDownTestSuite() {
        control_->CloseAsync().Get();
        core_.reset();
        control_.reset();
        dispatcher_->Stop();
        dispatcher_.reset();
        profile_.reset();
    }

    // Waits until the work has run, so the work may capture the caller's locals by reference.
    // Don't call it with mutex_ held: the event handlers take that lock too.
    template <typename F>
    static void onUiThread(F work) {
        dispatcher_->RunAsync(CoreDispatcherPriority::Normal, std::move(work)).Get();
    }

    // The predicate runs with mutex_ held, so it reads the records directly and must not call
    // messagesFrom, which would lock the same mutex again. After HangLimit the result is the
    // predicate's last value.
    template <typename Predicate>
    static bool waitFor(Predicate done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, HangLimit, done);
    }

    // Returns copies in order of arrival, so the caller can examine them without the lock while
    // further messages come in.
    static std::vector<Received> messagesFrom(const std::string& origin) {
        std::lock_guard lock(mutex_);
        std::vector<Received> found;
        for (const auto& message : messages_) {
            if (message.origin == origin) found.push_back(message);
        }
        return found;
    }

    // The result is JSON text: a boolean reads true, while a string keeps its quotes, as in
    // "\"object\"".
    static std::string evaluate(const std::string& script) { return core_->ExecuteScriptAsync(script).Get(); }

    static inline std::optional<Dravin::Testing::TempFolder> profile_;
    static inline std::shared_ptr<CoreDispatcher> dispatcher_;
    static inline std::shared_ptr<ChromiumWebView2> control_;
    static inline std::shared_ptr<CoreWebView2> core_;
    // Guards messages_ and completed_; changed_ is notified after either grows.
    static inline std::mutex mutex_;
    static inline std::condition_variable changed_;
    static inline std::vector<Received> messages_;
    static inline std::vector<CoreWebView2NavigationCompletedEventArgs> completed_;
};

TEST_F(BrowserEndToEnd, PageMessageArrivesAsPostedWithTheVirtualHostOrigin) {
    auto fromPage = messagesFrom(appOrigin);
    ASSERT_EQ(fromPage.size(), 1u);
    // Exactly the page's JSON.stringify text, so the bridge sees what the page sent.
    EXPECT_EQ(fromPage[0].json, GreetingMessage(R"({"early":true,"text":"引号 \" and \\"})"));
    // Plain http still counts as a secure context here, because Chromium treats .localhost hosts
    // that way.
    EXPECT_EQ(evaluate("window.isSecureContext"), "true");
    EXPECT_EQ(evaluate("window.fixture.assetLoaded === true"), "true");
    EXPECT_EQ(core_->Source(), appOrigin + "/index.html");
}

TEST_F(BrowserEndToEnd, FramesOfOtherOriginsPostWithTheirOwnOrigin) {
    auto fromForeign = messagesFrom("http://elsewhere.localhost");
    ASSERT_EQ(fromForeign.size(), 1u);
    EXPECT_EQ(json::parse(fromForeign[0].json)["action"], "exitApp");
    // A sandboxed frame without its own origin has an opaque one, which is written as the text
    // "null".
    auto fromSandbox = messagesFrom("null");
    ASSERT_EQ(fromSandbox.size(), 1u);
    EXPECT_EQ(fromSandbox[0].json, R"("from a sandboxed frame")");
}

// Looks at the newest completion, so it has to run before the cancelled navigation at the end adds
// a failed one.
TEST_F(BrowserEndToEnd, NavigationCompletesWithTheServedStatus) {
    std::lock_guard lock(mutex_);
    ASSERT_FALSE(completed_.empty());
    EXPECT_TRUE(completed_.back().IsSuccess);
    EXPECT_EQ(completed_.back().HttpStatusCode, 200);
}

TEST_F(BrowserEndToEnd, ScriptsRunInCallOrderAndGiveTheirValueAsJson) {
    evaluate("window.fixture.calls.length = 0");
    std::vector<Dravin::Architecture::Async::Task<std::string>> calls;
    // All 200 scripts are sent before any answer is awaited, so an overtaking call would show up
    // in the recorded order.
    for (int i = 0; i < 200; ++i)
        calls.push_back(core_->ExecuteScriptAsync("window.fixture.record(" + std::to_string(i) + ")"));
    // The last call passes 199 and is expected to give 200, the number of calls recorded by then.
    EXPECT_EQ(calls.back().Get(), "200");

    json expected = json::array();
    for (int i = 0; i < 200; ++i) expected.push_back(i);
    EXPECT_EQ(json::parse(evaluate("window.fixture.calls")), expected);
    // The parentheses make the braces an object and not a block. The script names text first, yet
    // list is expected first: the keys come back sorted.
    EXPECT_EQ(evaluate(R"(({ text: "a \"b\" \\ c\n", list: [1, 2.5] }))"),
              R"({"list":[1,2.5],"text":"a \"b\" \\ c\n"})");
}

TEST_F(BrowserEndToEnd, PageSideFailuresGiveNullInsteadOfFailing) {
    // Three ways to have no value: an exception, undefined, which JSON cannot express, and a
    // syntax error. The sum afterwards shows that scripts still run.
    EXPECT_EQ(evaluate("window.noSuchObject.dispatch('x')"), "null");
    EXPECT_EQ(evaluate("undefined"), "null");
    EXPECT_EQ(evaluate("this is not javascript"), "null");
    EXPECT_EQ(evaluate("1 + 1"), "2");
}

TEST_F(BrowserEndToEnd, MissingAndEscapingFilesAreNotServed) {
    // Fetched by the page itself, so the answer comes through the interception.
    evaluate(R"(window.statuses = {};
        for (const path of ["/frame.html", "/missing.html", "/%2e%2e/%2e%2e/etc/passwd", "/%2Fetc%2Fpasswd"])
          fetch(path).then(r => { window.statuses[path] = r.status; }, () => { window.statuses[path] = -1; });)");
    json statuses;
    // The script returns before its fetches settle, so the table is polled until it has four
    // entries. A fetch that fails outright is entered as -1, which keeps it apart from a served
    // 404.
    for (const auto until = std::chrono::steady_clock::now() + HangLimit; std::chrono::steady_clock::now() < until;) {
        statuses = json::parse(evaluate("window.statuses"));
        if (statuses.size() == 4) break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(statuses,
              json::parse(
                  R"({"/frame.html":200,"/missing.html":404,"/%2e%2e/%2e%2e/etc/passwd":404,"/%2Fetc%2Fpasswd":404})"));
}

// Last: a navigation that is let through would replace the page the other tests read.
TEST_F(BrowserEndToEnd, ACancelledNavigationLeavesThePageInPlace) {
    std::vector<std::string> asked;
    auto token = core_->NavigationStarting.Add([&](CoreWebView2NavigationStartingEventArgs& args) {
        asked.push_back(args.Uri());
        // Cancels whatever does not begin with the application's origin: for the foreign address
        // rfind gives npos, which is not 0. The added slash stops a longer host name with the same
        // beginning from matching.
        args.Cancel(args.Uri().rfind(appOrigin + "/", 0) != 0);
    });
    std::size_t before;
    {
        std::lock_guard lock(mutex_);
        // Counted before navigating, so the wait below cannot be satisfied by an earlier
        // completion: with 1 here, it waits for the second.
        before = completed_.size();
    }
    onUiThread([] { core_->Navigate("http://elsewhere.localhost/frame.html"); });
    ASSERT_TRUE(waitFor([&] { return completed_.size() > before; }));
    // The handler refers to the local list, so it is removed before the list is read and goes out
    // of scope.
    onUiThread([&] { core_->NavigationStarting.Remove(token); });

    EXPECT_EQ(asked, std::vector<std::string>{"http://elsewhere.localhost/frame.html"});
    {
        std::lock_guard lock(mutex_);
        EXPECT_FALSE(completed_.back().IsSuccess);
        // A cancelled navigation still completes, as a failure with this status; that is what
        // ended the wait.
        EXPECT_EQ(completed_.back().WebErrorStatus, CoreWebView2WebErrorStatus::OperationCanceled);
    }
    EXPECT_EQ(core_->Source(), appOrigin + "/index.html");
    EXPECT_EQ(evaluate("typeof window.fixture"), "\"object\"");
}

}  // namespace
