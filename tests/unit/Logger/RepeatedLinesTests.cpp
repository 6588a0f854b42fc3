/*
 * Checks how a flood of like lines is thinned out: the first line of a kind is admitted, and those
 * that follow within a second are only counted. RepeatedLines writes the count itself, at the
 * kind's level, when the second is over, when a later line finds it over, or when ReportCounted is
 * called. The fixture plays the caller, which logs a line only if TryAdmit allows it, and drives
 * the seconds through manual timers.
 */
#include "Core/Architecture/Logger/RepeatedLines.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/ManualTimerService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace Dravin::Architecture::Logger {
namespace {

using namespace std::chrono_literals;
using Testing::CapturedLog;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::ManualTimerService;

std::string counted(std::uint64_t lines, const std::string& kind) {
    return std::to_string(lines) + " more lines of \"" + kind + "\" in the last second were counted, not written";
}

class RepeatedLinesTest : public ::testing::Test {
protected:
    // Each admitted line logged as its kind, as a caller writes it.
    void Line(const std::string& kind, LogEventLevel level = LogEventLevel::Warning) {
        // The kind goes in as a value, so braces in it would stay plain text.
        if (lines_->TryAdmit(kind, level)) Log::Write(level, "{0}", kind);
    }
    std::vector<std::string> Messages(LogEventLevel level = LogEventLevel::Warning) const {
        return log_.Messages(level);
    }

    CapturedLog log_;
    std::shared_ptr<ManualTimerService> timers_ = std::make_shared<ManualTimerService>();
    std::shared_ptr<RepeatedLines> lines_ = RepeatedLines::Create(timers_);
};

TEST_F(RepeatedLinesTest, AFloodWritesItsFirstLineThenOneCountASecond) {
    // One of the 500 lines is written and 499 are left for the count.
    for (int i = 0; i < 500; ++i) Line("refused");
    EXPECT_THAT(Messages(), ElementsAre("refused"));
    timers_->Advance(1s);
    EXPECT_THAT(Messages(), ElementsAre("refused", counted(499, "refused")));

    // The count began the next second: what comes within it is counted too.
    timers_->Advance(500ms);
    for (int i = 0; i < 7; ++i) Line("refused");
    // 500 ms and 499 ms make 999, so the second that began with the first count is not over yet;
    // the seven lines are reported one millisecond later.
    timers_->Advance(499ms);
    EXPECT_THAT(Messages(), ElementsAre("refused", counted(499, "refused")));
    timers_->Advance(1ms);
    EXPECT_THAT(Messages(), ElementsAre("refused", counted(499, "refused"), counted(7, "refused")));

    // A quiet second ends the flood: nothing more is said of it, and the next line is written.
    timers_->Advance(5s);
    // After a second without lines the kind must leave no timer running, or every kind ever logged
    // would keep waking up.
    EXPECT_EQ(timers_->Pending(), 0u);
    Line("refused");
    EXPECT_THAT(Messages(), ElementsAre("refused", counted(499, "refused"), counted(7, "refused"), "refused"));
}

TEST_F(RepeatedLinesTest, LinesASecondOrMoreApartAreAllWrittenAndKindsCountApart) {
    // Each round ends with a full second, so nothing is counted and both kinds are written again
    // in the next one. Only the pair of loadConfig lines after the loop falls within one second,
    // which gives a count of 1.
    for (int i = 0; i < 3; ++i) {
        Line("WebMessageReceived, loadConfig", LogEventLevel::Debug);
        Line("WebMessageReceived, setConfig", LogEventLevel::Debug);
        timers_->Advance(1s);
    }
    Line("WebMessageReceived, loadConfig", LogEventLevel::Debug);
    Line("WebMessageReceived, loadConfig", LogEventLevel::Debug);
    timers_->Advance(1s);
    EXPECT_THAT(
        Messages(LogEventLevel::Debug),
        ElementsAre("WebMessageReceived, loadConfig", "WebMessageReceived, setConfig", "WebMessageReceived, loadConfig",
                    "WebMessageReceived, setConfig", "WebMessageReceived, loadConfig", "WebMessageReceived, setConfig",
                    "WebMessageReceived, loadConfig", counted(1, "WebMessageReceived, loadConfig")));
    EXPECT_THAT(Messages(), IsEmpty()) << "each count at its kind's level";
}

TEST_F(RepeatedLinesTest, ALineAfterTheSecondBeforeItsTimerRanReportsTheCountFirst) {
    Line("refused");
    Line("refused");
    // Time passes but the timer does not run, so the third line itself finds the second over. The
    // count is written before that line is admitted, which keeps the log in order, and the timer
    // then has nothing left to say.
    timers_->Hold(2s);
    Line("refused");
    EXPECT_THAT(Messages(), ElementsAre("refused", counted(1, "refused"), "refused"));
    timers_->Advance(1s);
    EXPECT_THAT(Messages(), ElementsAre("refused", counted(1, "refused"), "refused"));
}

TEST_F(RepeatedLinesTest, AtTheLogsEndTheCountsOfSecondsNotOverAreWrittenOnce) {
    Line("refused");
    Line("refused");
    Line("other");
    Line("quiet");
    // Only "refused" has a counted line; "other" and "quiet" were written in full and get no
    // report. The count is used up here, so the end of the second does not write it again.
    lines_->ReportCounted();
    EXPECT_THAT(Messages(), ElementsAre("refused", "other", "quiet", counted(1, "refused")));
    timers_->Advance(1s);
    EXPECT_THAT(Messages(), ElementsAre("refused", "other", "quiet", counted(1, "refused")));
}

TEST_F(RepeatedLinesTest, LinesFromManyThreadsAtOnceAreWrittenOnceAndCountedWhole) {
    constexpr int threads = 8;
    constexpr int perThread = 1000;
    std::atomic<int> admitted{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&] {
            // TryAdmit is called without logging the admitted line, so the log holds nothing but
            // the count: 8 * 1000 - 1 = 7999.
            for (int i = 0; i < perThread; ++i) admitted += lines_->TryAdmit("refused", LogEventLevel::Warning) ? 1 : 0;
        });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(admitted.load(), 1);
    timers_->Advance(1s);
    EXPECT_THAT(Messages(), ElementsAre(counted(threads * perThread - 1, "refused")));
}

}  // namespace
}  // namespace Dravin::Architecture::Logger
