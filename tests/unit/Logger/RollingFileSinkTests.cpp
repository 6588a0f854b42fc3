#include "Core/Architecture/Logger/RollingFileSink.h"
#include "fixtures/TempFolder.h"
#include "fixtures/HangLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <set>
#include <string>
#include <thread>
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

std::string line(const std::string& message, std::int64_t sequence = 1) {
    return "[2025-03-07 14:02:11.045] [INF] [" + std::to_string(sequence) + " @ 1] " + message + "\r\n";
}

std::set<std::string> fileNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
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

TEST(RollingFileSink, KeepsTheNewest31FilesWhenRolling) {
    TempFolder folder;
    {
        RollingFileSink sink(settings(folder, 1));
        for (int i = 0; i < 35; ++i) {
            sink.Emit(event("x"));
        }
    }
    std::set<std::string> expected;
    for (int sequence = 4; sequence <= 34; ++sequence) {
        expected.insert(LogFileName{20250307, sequence}.ToString());
    }
    EXPECT_EQ(fileNames(folder.Path()), expected);
}

TEST(RollingFileSink, RetentionOrdersByDateThenSequenceAndLeavesOtherFiles) {
    TempFolder folder;
    std::vector<std::string> existing = {"Log - 20250201_1000.log", "Log - 20250201_999.log", "Log - 20241231_002.log",
                                         "Log - 20250305.log", "Log - 20250306.log"};
    for (int day = 2; day <= 28; ++day) {
        existing.push_back(LogFileName{20250200 + day, 0}.ToString());
    }
    for (const std::string& name : existing) {
        TempFolder::Write(folder.Path() / name, "old\r\n");
    }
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
    const char* name;
    std::vector<std::string> existing;
    std::uint64_t limit;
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
    for (const std::string& name : c.existing) {
        if (name != c.continued) {
            EXPECT_EQ(TempFolder::ReadAll(folder.Path() / name), "before\r\n") << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RollingFileSinkRestart,
    testing::Values(
        RestartCase{"NewestNumberedFile",
                    {"Log - 20250307.log", "Log - 20250307_001.log", "Log - 20250307_999.log", "Log - 20250307_1000.log",
                     "Log - 20250306_005.log"},
                    10'485'760,
                    "Log - 20250307_1000.log",
                    "before\r\n" + line("after restart")},
        RestartCase{"BareDateFile", {"Log - 20250307.log", "Log - 20250306_005.log"}, 10'485'760,
                    "Log - 20250307.log", "before\r\n" + line("after restart")},
        RestartCase{"OnlyOtherDays", {"Log - 20250306_005.log"}, 10'485'760, "Log - 20250307.log",
                    line("after restart")},
        RestartCase{"NewestAlreadyFull", {"Log - 20250307.log", "Log - 20250307_002.log"}, 8,
                    "Log - 20250307_003.log", line("after restart")}),
    [](const testing::TestParamInfo<RestartCase>& info) { return info.param.name; });

TEST(RollingFileSink, BuffersUntilTheFlushTimer) {
    TempFolder folder;
    RollingFileSink sink({.Folder = folder.Path(), .FlushInterval = 20ms});
    sink.Emit(event("flushed by the timer"));
    const auto file = folder.Path() / "Log - 20250307.log";
    const auto deadline = std::chrono::steady_clock::now() + HangLimit;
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
    EXPECT_EQ(TempFolder::ReadAll(file), "");
    sink.Dispose();
    EXPECT_EQ(TempFolder::ReadAll(file), line("buffered"));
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
    first.Emit(event("first"));
    second.Emit(event("second"));
    first.Dispose();
    second.Dispose();
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "Log - 20250307.log"), line("first"));
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "Log - 20250307_001.log"), line("second"));
}

TEST(RollingFileSink, LosesLinesWhileTheFolderCannotBeMadeAndRecovers) {
    TempFolder folder;
    const auto blocker = folder.Path() / "blocker";
    TempFolder::Write(blocker, "a file where the folder should be");
    RollingFileSink sink(RollingFileSink::Settings{.Folder = blocker / "Logs", .FlushInterval = 1h});
    sink.Emit(event("lost"));
    std::filesystem::remove(blocker);
    sink.Emit(event("written"));
    sink.Dispose();
    EXPECT_EQ(TempFolder::ReadAll(blocker / "Logs" / "Log - 20250307.log"), line("written"));
}

}  // namespace
}  // namespace Dravin::Architecture::Logger
