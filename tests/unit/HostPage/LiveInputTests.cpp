// The bound on live-input calls the page has not answered: who waits, for how long, and
// what a browser that goes away does to the waiters.

#include "HostPageTest.h"

#include "Core/Architecture/Async/ThreadPool.h"
#include "Core/Models/KeyStateArgs.h"
#include "Platform/Browser/BrowserDisconnectedError.h"
#include "fixtures/UnobservedFailures.h"

#include <gmock/gmock.h>

#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace Dravin::Testing {
namespace {

using Views::EntranceLiveInputGate;
constexpr std::size_t limit = EntranceLiveInputGate::Limit;

class LiveInputTest : public HostPageTest {
protected:
    void StartHeld() {
        Start(DefaultOptions());
        Core()->HoldAnswers();
    }

    // One report of controller `name`, numbered `index`, raised on the calling thread.
    void Report(const std::string& name, std::size_t index) {
        Models::KeyStateArgs args;
        args.deviceId = name + "-" + std::to_string(index);
        hub_->MessageService()->RaiseKeyChanged(args);
    }

    // A controller's thread raising `count` reports.
    std::thread Reporter(const std::string& name, std::size_t count) {
        return std::thread([this, name, count] {
            for (std::size_t i = 0; i < count; ++i) Report(name, i);
        });
    }

    const EntranceLiveInputGate& Gate() const { return page_->LiveInput(); }

    bool HandedOver(std::size_t scripts, std::size_t waiting) const {
        return UiThread::WaitUntil([&] { return Core()->Scripts().size() == scripts && Gate().Waiting() == waiting; });
    }

    // The device ids of the live-input calls, in the order the browser got them.
    std::vector<std::string> Reports() const {
        std::vector<std::string> ids;
        for (const auto& call : Calls()) ids.push_back(call.args[1]["deviceId"].get<std::string>());
        return ids;
    }

    static std::vector<std::string> Numbered(const std::string& name, std::size_t from, std::size_t to) {
        std::vector<std::string> ids;
        for (auto i = from; i < to; ++i) ids.push_back(name + "-" + std::to_string(i));
        return ids;
    }
};

TEST_F(LiveInputTest, AControllerThreadWaitsAtTheLimitAndTheWaitersGoOnInTurnAsThePageAnswers) {
    StartHeld();
    auto first = Reporter("a", limit + 2);
    ASSERT_TRUE(HandedOver(limit, 1));
    EXPECT_EQ(Gate().Unanswered(), limit);
    // A second controller lines up behind the first.
    auto second = Reporter("b", 1);
    ASSERT_TRUE(HandedOver(limit, 2));

    EXPECT_EQ(Core()->AnswerHeld(1), 1u);
    ASSERT_TRUE(HandedOver(limit + 1, 2));  // the first one's next report is waiting again
    EXPECT_EQ(Reports().back(), "a-" + std::to_string(limit));
    EXPECT_EQ(Core()->AnswerHeld(1), 1u);
    ASSERT_TRUE(HandedOver(limit + 2, 1));
    EXPECT_EQ(Reports().back(), "b-0");
    EXPECT_EQ(Core()->AnswerHeld(1), 1u);
    first.join();
    second.join();
    ASSERT_TRUE(HandedOver(limit + 3, 0));

    auto expected = Numbered("a", 0, limit + 1);
    expected.push_back("b-0");
    expected.push_back("a-" + std::to_string(limit + 1));
    EXPECT_EQ(Reports(), expected);
    EXPECT_EQ(Gate().PeakUnanswered(), limit);
    Core()->AnswerHeld(limit);
    EXPECT_TRUE(UiThread::WaitUntil([&] { return Gate().Unanswered() == 0; }));
}

TEST_F(LiveInputTest, EachAnswerWakesOnlyTheFirstWaiter) {
    StartHeld();
    Reporter("a", limit).join();
    ASSERT_TRUE(HandedOver(limit, 0));
    // Four controllers wait, in a known order.
    std::vector<std::thread> waiting;
    for (std::size_t i = 0; i < 4; ++i) {
        waiting.push_back(Reporter("w" + std::to_string(i), 1));
        ASSERT_TRUE(HandedOver(limit, i + 1));
    }
    EXPECT_EQ(Gate().WakeUps(), 0u);

    for (std::size_t answered = 1; answered <= waiting.size(); ++answered) {
        EXPECT_EQ(Core()->AnswerHeld(1), 1u);
        ASSERT_TRUE(HandedOver(limit + answered, waiting.size() - answered));
        ASSERT_TRUE(UiThread::WaitUntil([&] { return Gate().WakeUps() >= answered; }));
        EXPECT_EQ(Gate().WakeUps(), answered);
        EXPECT_EQ(Reports().back(), "w" + std::to_string(answered - 1) + "-0");
    }
    for (auto& thread : waiting) thread.join();
    // One wake-up each: nobody was woken only to wait again.
    EXPECT_EQ(Gate().WakeUps(), waiting.size());
    EXPECT_EQ(Gate().Unanswered(), limit);
    Core()->AnswerHeld(limit);
    EXPECT_TRUE(UiThread::WaitUntil([&] { return Gate().Unanswered() == 0; }));
}

TEST_F(LiveInputTest, TheUiThreadAndPoolThreadsNeverWaitButAreCounted) {
    StartHeld();
    Reporter("a", limit).join();
    ASSERT_TRUE(HandedOver(limit, 0));

    ui_.Run([&] { Report("ui", 0); });
    std::atomic<bool> pooled{false};
    Architecture::Async::ThreadPool::Post([&] {
        Report("pool", 0);
        pooled = true;
    });
    ASSERT_TRUE(UiThread::WaitUntil([&] { return pooled.load(); }));
    ASSERT_TRUE(HandedOver(limit + 2, 0));
    EXPECT_EQ(Gate().Unanswered(), limit + 2);

    // A controller's thread still waits, now for three answers.
    auto late = Reporter("late", 1);
    ASSERT_TRUE(HandedOver(limit + 2, 1));
    Core()->AnswerHeld(2);
    EXPECT_EQ(Gate().Waiting(), 1u);
    Core()->AnswerHeld(1);
    late.join();
    ASSERT_TRUE(HandedOver(limit + 3, 0));
    EXPECT_EQ(Reports().back(), "late-0");
    Core()->AnswerHeld(limit);
}

TEST_F(LiveInputTest, AReportBeforeTheBrowserExistsIsDroppedAndFreesItsPlace) {
    browser_->HoldInitialization();
    Start(DefaultOptions());
    Reporter("early", limit + 1).join();
    EXPECT_TRUE(UiThread::WaitUntil([&] { return Gate().Unanswered() == 0; }));
    ui_.Run([&] { browser_->CompleteInitialization(); });
    WaitUntilNavigated();
    EXPECT_THAT(Core()->Scripts(), ::testing::IsEmpty());
}

// Each way the browser can go away while a controller's thread waits.
struct BrowserGone {
    const char* what;
    std::function<void(RecordingBrowserCore&, UiThread&)> happen;
};
void PrintTo(const BrowserGone& gone, std::ostream* out) { *out << gone.what; }

class BrowserGoneTest : public LiveInputTest, public ::testing::WithParamInterface<BrowserGone> {};

TEST_P(BrowserGoneTest, ReleasesTheWaitersAndNobodyWaitsAgain) {
    UnobservedFailures unobserved;  // a failed call reaches it, as any failed script call does
    StartHeld();
    auto reporter = Reporter("a", limit + 1);
    ASSERT_TRUE(HandedOver(limit, 1));

    GetParam().happen(*Core(), ui_);
    reporter.join();
    EXPECT_TRUE(Gate().IsClosed());
    EXPECT_EQ(Gate().WakeUps(), 1u);
    // Nothing answers any more, and nobody waits for it.
    Reporter("b", limit).join();
    ASSERT_TRUE(HandedOver(2 * limit + 1, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BrowserGoneTest,
    ::testing::Values(
        BrowserGone{"TheWindowCloses",
                    [](RecordingBrowserCore& core, UiThread& ui) { ui.Run([&] { core.Window().SimulateClose(); }); }},
        BrowserGone{"ThePageCrashes",
                    [](RecordingBrowserCore& core, UiThread& ui) { ui.Run([&] { core.SimulateRendererCrash(); }); }},
        BrowserGone{"ACallFailsAsThePipeCloses",
                    [](RecordingBrowserCore& core, UiThread&) {
                        core.FailScriptsWith(
                            std::make_exception_ptr(Platform::Browser::BrowserDisconnectedError("the pipe closed")));
                        core.AnswerHeld(1);
                    }}),
    [](const ::testing::TestParamInfo<BrowserGone>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace Dravin::Testing
