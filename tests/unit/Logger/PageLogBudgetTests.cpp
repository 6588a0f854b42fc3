/*
 * Checks the byte budget that limits how much the page may log in a minute. The first fixture
 * charges a PageLogBudget directly, moves time by hand and reads the warnings the budget writes:
 * one when the first line is refused, one with the totals when the minute is over. The second
 * fixture sends lines through PageLog and the process-wide budget, and shows that lines written
 * through Log are not charged. Expected sums include a fixed overhead for each line, so even an
 * empty message costs something.
 */
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/PageLog.h"
#include "Core/Architecture/Logger/PageLogBudget.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/ManualTimerService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Dravin::Architecture::Logger {
namespace {

using namespace std::chrono_literals;
using Testing::CapturedLog;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::ManualTimerService;

constexpr std::size_t budget = PageLogBudget::BytesPerMinute;
constexpr std::size_t overhead = PageLogBudget::LineOverheadBytes;

const std::string announcement =
    "The page's log lines used up their budget of 1048576 bytes a minute: until the minute is over they are "
    "counted, not written";

// The bytes are those of the refused messages plus the overhead of each, so callers add the
// overhead before passing them.
std::string report(std::size_t lines, std::size_t bytes) {
    return std::to_string(lines) + " log lines of the page (" + std::to_string(bytes) +
           " bytes) were left out over their budget of 1048576 bytes a minute";
}

class PageLogBudgetTest : public ::testing::Test {
protected:
    std::vector<std::string> Warnings() const { return log_.Messages(LogEventLevel::Warning); }

    // Members are built in this order: timers_ must exist before budget_ is created from it.
    CapturedLog log_;
    std::shared_ptr<ManualTimerService> timers_ = std::make_shared<ManualTimerService>();
    std::shared_ptr<PageLogBudget> budget_ = PageLogBudget::Create(timers_);
};

TEST_F(PageLogBudgetTest, LinesAreWrittenUntilTheMinutesBytesAreUsedUpThenCounted) {
    struct Case {
        const char* name;
        // The message sizes charged in turn, and whether each may be written.
        std::vector<std::pair<std::size_t, bool>> lines;
    };
    // With its overhead such a line costs exactly half the budget, so two fill it to the last byte
    // and a third, empty one no longer fits.
    const std::size_t half = budget / 2 - overhead;
    // In the second case the empty line would still fit into the half left over, yet it is
    // refused: once a line has been turned away, the minute stays closed.
    for (const Case& c : {
             Case{"two halves fill it exactly", {{half, true}, {half, true}, {0, false}}},
             Case{"one byte too many, and the rest of the minute with it",
                  {{half, true}, {half + 1, false}, {0, false}}},
             Case{"a line larger than the whole budget", {{budget, false}, {0, false}}},
             Case{"small lines pay for their line too", {{budget - overhead, true}, {0, false}}},
         }) {
        SCOPED_TRACE(c.name);
        // Each case gets its own budget and timers, as a used-up minute would carry over into the
        // next case.
        const auto fresh = PageLogBudget::Create(std::make_shared<ManualTimerService>());
        for (const auto& [bytes, written] : c.lines) EXPECT_EQ(fresh->TryCharge(bytes), written) << bytes;
    }
}

TEST_F(PageLogBudgetTest, TheFirstLineLeftOutIsAnnouncedAndTheMinutesEndSaysHowManyThereWere) {
    ASSERT_TRUE(budget_->TryCharge(budget - overhead));
    EXPECT_THAT(Warnings(), IsEmpty());
    timers_->Advance(10s);
    EXPECT_FALSE(budget_->TryCharge(100));
    EXPECT_FALSE(budget_->TryCharge(0));
    timers_->Advance(30s);
    EXPECT_FALSE(budget_->TryCharge(1000));
    EXPECT_THAT(Warnings(), ElementsAre(announcement));

    // The minute runs from the first charge: 10 + 30 + 19 seconds make 59, still too early for the
    // report, and one more second brings it. The refused messages add up to 100 + 0 + 1000 = 1100
    // bytes.
    timers_->Advance(19s);
    EXPECT_THAT(Warnings(), ElementsAre(announcement));
    timers_->Advance(1s);
    EXPECT_THAT(Warnings(), ElementsAre(announcement, report(3, 1100 + 3 * overhead)));

    // A fresh minute from the next line on.
    timers_->Advance(5min);
    EXPECT_TRUE(budget_->TryCharge(budget - overhead));
    EXPECT_FALSE(budget_->TryCharge(0));
    timers_->Advance(1min);
    EXPECT_THAT(Warnings(),
                ElementsAre(announcement, report(3, 1100 + 3 * overhead), announcement, report(1, overhead)));
}

TEST_F(PageLogBudgetTest, AMinuteWithoutLinesLeftOutSaysNothing) {
    for (int minute = 0; minute < 3; ++minute) {
        // Half the budget plus the overhead fits once a minute but not twice, so the second and
        // third rounds pass only if the charge starts again from zero.
        EXPECT_TRUE(budget_->TryCharge(budget / 2));
        timers_->Advance(1min);
    }
    EXPECT_THAT(Warnings(), IsEmpty());
    EXPECT_EQ(timers_->Pending(), 0u);
}

TEST_F(PageLogBudgetTest, ALineAfterTheMinuteBeforeItsTimerRanReportsItOnce) {
    ASSERT_FALSE(budget_->TryCharge(budget));
    // Time moves on here without the due timer running. The next charge has to notice by itself
    // that the minute is over, and write the report before the new minute begins; the late timer
    // must then not repeat it.
    timers_->Hold(2min);
    EXPECT_TRUE(budget_->TryCharge(10));
    EXPECT_THAT(Warnings(), ElementsAre(announcement, report(1, budget + overhead)));
    timers_->Advance(1s);
    EXPECT_THAT(Warnings(), ElementsAre(announcement, report(1, budget + overhead)));
}

TEST_F(PageLogBudgetTest, LinesFromManyThreadsAtOnceNeverOverdrawIt) {
    constexpr int threads = 8;
    constexpr int perThread = 500;
    constexpr std::size_t message = 1000;
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) written += budget_->TryCharge(message) ? 1 : 0;
        });
    }
    for (auto& writer : writers) writer.join();
    // All lines cost the same, so the number that fits does not depend on how the threads
    // interleave. Of the 8 * 500 = 4000 attempts the rest must be counted without loss.
    const int fits = static_cast<int>(budget / (message + overhead));
    EXPECT_EQ(written.load(), fits);
    EXPECT_THAT(Warnings(), ElementsAre(announcement));
    timers_->Advance(1min);
    const std::size_t leftOut = threads * perThread - fits;
    EXPECT_THAT(Warnings(), ElementsAre(announcement, report(leftOut, leftOut * (message + overhead))));
}

// The page's lines through the process-wide budget, beside the program's own.
class PageLogTest : public ::testing::Test {
protected:
    // Declared before log_ so that manual time is already in place when the fresh page budget is
    // set up.
    Testing::ManualTimeScope time_;
    CapturedLog log_{CapturedLog::Options{.FreshPageBudget = true}};
};

TEST_F(PageLogTest, PastTheBudgetOnlyThePagesLinesAreHeldBack) {
    const std::string text(60'000, 'p');
    const std::size_t line = std::string("[Web]").size() + text.size();
    int sent = 0;
    // The limit of 100 ends the loop even if the warning never comes. The line that sets off the
    // warning is itself refused, hence one more sent than written.
    while (log_.Messages(LogEventLevel::Warning).empty() && sent < 100) {
        PageLog::Information("[Web]{0}", text);
        ++sent;
    }
    const auto pageLines = log_.Messages(LogEventLevel::Information, "[Web]");
    ASSERT_EQ(pageLines.size(), budget / (line + overhead));
    EXPECT_EQ(sent, static_cast<int>(pageLines.size()) + 1);
    EXPECT_EQ(pageLines[0], "[Web]" + text);

    PageLog::Error("{0}", "page text");
    PageLog::Debug("unexpected action: {0}", "x");
    Log::Error("the program's own {0}", "error");
    Log::Debug("WebMessageReceived, {0}", "exitApp");
    EXPECT_THAT(log_.Messages(LogEventLevel::Error), ElementsAre("the program's own error"));
    EXPECT_THAT(log_.Messages(LogEventLevel::Debug), ElementsAre("WebMessageReceived, exitApp"));

    time_.Timers().Advance(1min);
    PageLog::Warning("after the minute {Name}", "n");
    // The rendered text is charged, not the template: 60005 bytes for the line that was refused in
    // the loop, 9 for "page text" and 20 for "unexpected action: x".
    const std::size_t leftOut = line + std::string("page text").size() + std::string("unexpected action: x").size();
    EXPECT_THAT(log_.Messages(LogEventLevel::Warning),
                ElementsAre(announcement, report(3, leftOut + 3 * overhead), "after the minute n"));
}

}  // namespace
}  // namespace Dravin::Architecture::Logger
