/*
 * Checks the sink that writes log lines into dated files, using real folders. Events go into a
 * buffer that reaches the disk by rolling, Flush, the flush timer, Dispose or the sink's
 * destruction, so the tests force one of these before they read. The tests cover when a new file
 * is begun, which old files are removed, which file a restart continues, and how lines lost to a
 * failing disk are counted and reported. Most sinks here get an hour's flush interval, which keeps
 * the timer out of the result.
 */
#include "Core/Architecture/Logger/RollingFileSink.h"
#include "fixtures/TempFolder.h"
#include "fixtures/HangLimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <chrono>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Dravin::Architecture::Logger {
namespace {

using namespace std::chrono_literals;
using Testing::HangLimit;
using Testing::TempFolder;

constexpr LocalTimestamp march7{2025, 3, 7, 14, 2, 11, 45};

LogEvent event(std::string message, LocalTimestamp time = march7, std::int64_t sequence = 1) {
    return LogEvent{time, LogEventLevel::Information, std::move(message), sequence, 1};
}

// Matches only what event() builds with its default time; lines of another day are spelled out in
// the tests.
std::string line(const std::string& message, std::int64_t sequence = 1) {
    return "[2025-03-07 14:02:11.045] [INF] [" + std::to_string(sequence) + " @ 1] " + message + "\r\n";
}

// A sorted set, because a directory is listed in no particular order.
std::set<std::string> fileNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

using Lost = std::pair<std::uint64_t, std::string>;

// Settings that put each report of lost lines into `told`.
RollingFileSink::Settings telling(const std::filesystem::path& folder, std::vector<Lost>& told) {
    RollingFileSink::Settings telling{.Folder = folder, .FlushInterval = 1h};
    // The callback keeps a reference to `told`, so the vector must outlive the sink; the tests
    // declare it first for that reason.
    telling.LinesLost = [&told](std::uint64_t lines, const std::string& why) { told.emplace_back(lines, why); };
    return telling;
}

RollingFileSink::Settings settings(const TempFolder& folder, std::uint64_t limit = 10'485'760) {
    // A long flush interval: lines reach the disk only by rolling, a full buffer or Dispose.
    return RollingFileSink::Settings{.Folder = folder.Path(), .FileSizeLimitBytes = limit, .FlushInterval = 1h};
}

TEST(RollingFileSink, RollsBySizeCountingBufferedBytesAndAnnouncesEachFile) {
    TempFolder folder;
    std::vector<std::string> announced;
    {
        // Each line is 53 bytes: a file takes the line that reaches 100 bytes, the next goes on.
        auto rolling = settings(folder, 100);
        rolling.FileOpened = [&](const std::filesystem::path& file) { announced.push_back(file.filename().string()); };
        // The sink lives in a block of its own: its destruction at the end writes the buffered
        // last line, which the checks below then find on disk.
        RollingFileSink sink(std::move(rolling));
        for (int i = 1; i <= 5; ++i) {
            sink.Emit(event("message-0" + std::to_string(i), march7, i));
        }
    }
    EXPECT_EQ(announced,
              (std::vector<std::string>{"Log - 20250307.log", "Log - 20250307_001.log", "Log - 20250307_002.log"}));
    EXPECT_EQ(fileNames(folder.Path()),
              (std::set<std::string>{"Log - 20250307.log", "Log - 20250307_001.log", "Log - 20250307_002.log"}));
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "Log - 20250307.log"), line("message-01", 1) + line("message-02", 2));
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "Log - 20250307_001.log"),
              line("message-03", 3) + line("message-04", 4));
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "Log - 20250307_002.log"), line("message-05", 5));
}

TEST(RollingFileSink, StartsANewFileAfterLocalMidnight) {
    TempFolder folder;
    {
        // Every line here is longer than 40 bytes and so fills a file. "later" goes to _001 of the
        // same day, while "early" starts the new day with a bare date again.
        RollingFileSink sink(settings(folder, 40));
        sink.Emit(event("late", {2025, 3, 7, 23, 59, 59, 998}));
        sink.Emit(event("later", {2025, 3, 7, 23, 59, 59, 999}));
        sink.Emit(event("early", {2025, 3, 8, 0, 0, 0, 0}));
    }
    EXPECT_EQ(fileNames(folder.Path()),
              (std::set<std::string>{"Log - 20250307.log", "Log - 20250307_001.log", "Log - 20250308.log"}));
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "Log - 20250308.log"),
              "[2025-03-08 00:00:00.000] [INF] [1 @ 1] early\r\n");
}

TEST(RollingFileSink, KeepsTheNewest31FilesWhenRollingWithTheOneItStartedIn) {
    TempFolder folder;
    {
        // With a limit of 1 byte each event gets its own file, numbered 0 to 34. The 31 kept are
        // the starting file 0 and the newest thirty, 5 to 34.
        RollingFileSink sink(settings(folder, 1));
        for (int i = 0; i < 35; ++i) {
            sink.Emit(event("x"));
        }
    }
    std::set<std::string> expected{LogFileName{20250307, 0}.ToString()};
    for (int sequence = 5; sequence <= 34; ++sequence) {
        expected.insert(LogFileName{20250307, sequence}.ToString());
    }
    EXPECT_EQ(fileNames(folder.Path()), expected);
}

// However much one day logs, its further files never push an earlier day's out, nor the
// file that holds the run's first lines; a new day ages the oldest out as ever.
TEST(RollingFileSink, RollsOfOneDayKeepEveryEarlierDayAndTheRunsFirstFile) {
    TempFolder folder;
    std::set<std::string> earlier;
    for (int day = 1; day <= 28; ++day) earlier.insert(LogFileName{20250200 + day, 0}.ToString());
    // Thirty earlier days; with the file of March 7 the folder already holds 31 before the sink
    // starts.
    earlier.insert({LogFileName{20250301, 0}.ToString(), LogFileName{20250302, 0}.ToString()});
    for (const std::string& name : earlier) {
        TempFolder::Write(folder.Path() / name, "old\r\n");
    }
    TempFolder::Write(folder.Path() / "Log - 20250307.log", "the last run\r\n");
    {
        // Each line fills a file.
        RollingFileSink sink(settings(folder, 50));
        sink.Emit(event("first of the run"));
        for (int i = 0; i < 20; ++i) {
            sink.Emit(event("a line of a flood"));
        }
        std::set<std::string> expected = earlier;
        // The twenty flood lines make files _001 to _020, and only the newest stays. That leaves
        // 30 + 2 = 32 files, one more than 31, because rolling within a day takes only from that
        // day's own further files.
        expected.insert({"Log - 20250307.log", "Log - 20250307_020.log"});
        EXPECT_EQ(fileNames(folder.Path()), expected);
        sink.Flush();
        EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "Log - 20250307.log"),
                  "the last run\r\n" + line("first of the run"));

        sink.Emit(event("next day", {2025, 3, 8, 0, 0, 0, 0}));
    }
    // 32 files and a new day's: the two oldest go, the run's first file stays.
    std::set<std::string> expected = earlier;
    expected.erase(LogFileName{20250201, 0}.ToString());
    expected.erase(LogFileName{20250202, 0}.ToString());
    expected.insert({"Log - 20250307.log", "Log - 20250307_020.log", "Log - 20250308.log"});
    EXPECT_EQ(fileNames(folder.Path()), expected);
}

TEST(RollingFileSink, RetentionOrdersByDateThenSequenceAndLeavesOtherFiles) {
    TempFolder folder;
    // _999 is older than _1000 although it sorts after it as text, so the sequence has to be
    // compared as a number. These five and the 27 days added below make the 32 old files.
    std::vector<std::string> existing = {"Log - 20250201_1000.log", "Log - 20250201_999.log", "Log - 20241231_002.log",
                                         "Log - 20250305.log", "Log - 20250306.log"};
    for (int day = 2; day <= 28; ++day) {
        existing.push_back(LogFileName{20250200 + day, 0}.ToString());
    }
    for (const std::string& name : existing) {
        TempFolder::Write(folder.Path() / name, "old\r\n");
    }
    // Near misses of the name pattern: no date at all, a February 30, and a sequence of two
    // digits. They neither count towards the limit nor get deleted.
    const std::set<std::string> unrelated = {"Log - notes.log", "Log - 20250230.log", "Log - 20250305_01.log",
                                             "readme.txt"};
    for (const std::string& name : unrelated) {
        TempFolder::Write(folder.Path() / name, "keep");
    }
    {
        RollingFileSink sink(settings(folder));
        sink.Emit(event("new day"));
    }
    // 32 old files and the new one: the two oldest go.
    std::set<std::string> expected(existing.begin(), existing.end());
    expected.erase("Log - 20241231_002.log");
    expected.erase("Log - 20250201_999.log");
    expected.insert("Log - 20250307.log");
    expected.insert(unrelated.begin(), unrelated.end());
    EXPECT_EQ(fileNames(folder.Path()), expected);
}

struct RestartCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<std::string> existing;
    std::uint64_t limit;
    // The file in which the new line must end up; it need not be among the existing ones.
    const char* continued;
    std::string expectedContent;
};

void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.name; }

class RollingFileSinkRestart : public testing::TestWithParam<RestartCase> {};

TEST_P(RollingFileSinkRestart, ContinuesTheDaysNewestFile) {
    const RestartCase& c = GetParam();
    TempFolder folder;
    for (const std::string& name : c.existing) {
        TempFolder::Write(folder.Path() / name, "before\r\n");
    }
    {
        RollingFileSink sink(settings(folder, c.limit));
        sink.Emit(event("after restart"));
    }
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / c.continued), c.expectedContent);
    std::set<std::string> expected(c.existing.begin(), c.existing.end());
    expected.insert(c.continued);
    EXPECT_EQ(fileNames(folder.Path()), expected);
    // A restart may touch only the file it continues; all others must keep their old content.
    for (const std::string& name : c.existing) {
        if (name != c.continued) {
            EXPECT_EQ(TempFolder::ReadAll(folder.Path() / name), "before\r\n") << name;
        }
    }
}

// NewestNumberedFile needs 1000 to rank above 999. In NewestAlreadyFull the 8 bytes of "before"
// and its line end meet the limit of 8, so the sink goes on to 003; it neither appends to 002 nor
// fills the gap at 001.
INSTANTIATE_TEST_SUITE_P(
    Cases, RollingFileSinkRestart,
    testing::Values(
        RestartCase{"NewestNumberedFile",
                    {"Log - 20250307.log", "Log - 20250307_001.log", "Log - 20250307_999.log",
                     "Log - 20250307_1000.log", "Log - 20250306_005.log"},
                    10'485'760,
                    "Log - 20250307_1000.log",
                    "before\r\n" + line("after restart")},
        RestartCase{"BareDateFile",
                    {"Log - 20250307.log", "Log - 20250306_005.log"},
                    10'485'760,
                    "Log - 20250307.log",
                    "before\r\n" + line("after restart")},
        RestartCase{
            "OnlyOtherDays", {"Log - 20250306_005.log"}, 10'485'760, "Log - 20250307.log", line("after restart")},
        RestartCase{"NewestAlreadyFull",
                    {"Log - 20250307.log", "Log - 20250307_002.log"},
                    8,
                    "Log - 20250307_003.log",
                    line("after restart")}),
    [](const testing::TestParamInfo<RestartCase>& info) { return info.param.name; });

TEST(RollingFileSink, BuffersUntilTheFlushTimer) {
    TempFolder folder;
    RollingFileSink sink({.Folder = folder.Path(), .FlushInterval = 20ms});
    sink.Emit(event("flushed by the timer"));
    const auto file = folder.Path() / "Log - 20250307.log";
    const auto deadline = std::chrono::steady_clock::now() + HangLimit;
    // Polls because the flush happens on the sink's own time. The deadline only keeps a broken
    // timer from hanging the test; the comparison after the loop then shows what was there.
    while (TempFolder::ReadAll(file) != line("flushed by the timer") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(TempFolder::ReadAll(file), line("flushed by the timer"));
}

TEST(RollingFileSink, DisposeWritesTheBufferAndStopsTakingEvents) {
    TempFolder folder;
    RollingFileSink sink(settings(folder));
    sink.Emit(event("buffered"));
    const auto file = folder.Path() / "Log - 20250307.log";
    // The line is still in the buffer, which proves that it is Dispose that writes it.
    EXPECT_EQ(TempFolder::ReadAll(file), "");
    sink.Dispose();
    EXPECT_EQ(TempFolder::ReadAll(file), line("buffered"));
    // An event after Dispose is dropped, and a second Dispose neither fails nor writes the buffer
    // again.
    sink.Emit(event("too late"));
    sink.Dispose();
    EXPECT_EQ(TempFolder::ReadAll(file), line("buffered"));
}

TEST(RollingFileSink, FlushWritesTheBufferAndKeepsTakingEvents) {
    TempFolder folder;
    RollingFileSink sink(settings(folder));
    sink.Flush();  // nothing opened yet
    sink.Emit(event("before the reader"));
    const auto file = folder.Path() / "Log - 20250307.log";
    sink.Flush();
    EXPECT_EQ(TempFolder::ReadAll(file), line("before the reader"));
    sink.Emit(event("after the reader", march7, 2));
    sink.Dispose();
    EXPECT_EQ(TempFolder::ReadAll(file), line("before the reader") + line("after the reader", 2));
}

TEST(RollingFileSink, ASecondWriterOnTheFolderTakesTheNextFile) {
    TempFolder folder;
    RollingFileSink first(settings(folder));
    RollingFileSink second(settings(folder));
    // Files are opened by the first event, not by the constructor. The first sink therefore takes
    // the day's file, and the second finds it in use and moves on to _001, so their lines never
    // mix.
    first.Emit(event("first"));
    second.Emit(event("second"));
    first.Dispose();
    second.Dispose();
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "Log - 20250307.log"), line("first"));
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "Log - 20250307_001.log"), line("second"));
}

TEST(RollingFileSink, LosesLinesWhileTheFolderCannotBeMadeAndRecoversSayingHowManyWereLost) {
    TempFolder folder;
    const auto blocker = folder.Path() / "blocker";
    TempFolder::Write(blocker, "a file where the folder should be");
    std::vector<Lost> told;
    // The folder's path leads through a regular file, so creating it fails with "Not a directory"
    // until the blocker is removed. The sink must try again on a later event instead of giving up
    // for good.
    RollingFileSink sink(telling(blocker / "Logs", told));
    sink.Emit(event("lost"));
    sink.Emit(event("lost too"));
    std::filesystem::remove(blocker);
    sink.Emit(event("written"));
    // Emit has only buffered the line, and the loss is reported once a line has really reached the
    // file. The flush that follows brings the report, and Dispose must not repeat it.
    EXPECT_TRUE(told.empty()) << "nothing is written yet";
    sink.Flush();
    sink.Dispose();
    EXPECT_EQ(TempFolder::ReadAll(blocker / "Logs" / "Log - 20250307.log"), line("written"));
    EXPECT_EQ(told, (std::vector<Lost>{{2, "Not a directory"}}));
}

// A full disk: every write of the day's file fails, as /dev/full's do. A line written in
// part would run into the next, so none is; once a file takes lines again, the count of
// the lost ones follows, once.
TEST(RollingFileSink, CountsTheLinesAFullDiskLosesAndSaysSoOnceWritingWorksAgain) {
    TempFolder folder;
    // Opening the link works and only the writes fail, so the loss shows up when the buffer is
    // flushed, not when the file is opened.
    std::filesystem::create_symlink("/dev/full", folder.Path() / "Log - 20250307.log");
    std::vector<Lost> told;
    RollingFileSink sink(telling(folder.Path(), told));
    for (int i = 0; i < 3; ++i) sink.Emit(event("lost " + std::to_string(i)));
    sink.Flush();
    // A loss in a second flush joins the same count: 3 + 1 = 4 lines in a single report.
    sink.Emit(event("lost after the flush"));
    sink.Flush();
    EXPECT_TRUE(told.empty());

    // The new date makes the sink open an ordinary file, which is how writing starts to work again
    // here.
    const LocalTimestamp nextDay{2025, 3, 8, 0, 0, 0, 0};
    sink.Emit(event("written", nextDay));
    sink.Flush();
    sink.Emit(event("written too", nextDay));
    sink.Dispose();
    EXPECT_EQ(told, (std::vector<Lost>{{4, "No space left on device"}}));
    EXPECT_EQ(
        TempFolder::ReadAll(folder.Path() / "Log - 20250308.log"),
        "[2025-03-08 00:00:00.000] [INF] [1 @ 1] written\r\n[2025-03-08 00:00:00.000] [INF] [1 @ 1] written too\r\n");
}

// A disk that fills in the middle of a write takes part of a line; that part is taken
// back, so the next line written does not run into it.
TEST(RollingFileSink, ALineWrittenInPartWhenTheDiskFillsIsTakenBack) {
    TempFolder folder;
    std::vector<Lost> told;
    RollingFileSink sink(telling(folder.Path(), told));
    sink.Emit(event("message-01"));
    sink.Flush();
    // The process may write no file beyond 80 bytes for a moment, as a full disk would.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with "File too large", an error the sink can handle.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = saved;
    // message-01 takes 52 bytes with its prefix and line end, so 28 bytes of message-02 still fit
    // before the write is cut off. Only the soft limit is lowered, as a process may raise that
    // again.
    full.rlim_cur = 80;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    sink.Emit(event("message-02"));
    sink.Flush();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previousSignal);

    sink.Emit(event("message-03"));
    sink.Dispose();
    // message-03 must follow message-01 directly; leftover bytes of message-02 would stand between
    // them.
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "Log - 20250307.log"), line("message-01") + line("message-03"));
    EXPECT_EQ(told, (std::vector<Lost>{{1, "File too large"}}));
}

}  // namespace
}  // namespace Dravin::Architecture::Logger
