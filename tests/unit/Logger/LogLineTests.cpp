/*
 * Checks log lines end to end, from a call on Log or LogHelper to the exact text that comes out.
 * The LogLine fixture captures events with the clock, thread id and first sequence number fixed,
 * so whole lines can be compared literally. Other tests install or remove the process-wide logger
 * themselves and read real files once Log::CloseAndFlush has run. The last test needs no logger:
 * it converts instants to local time under several time zones.
 */
#include "Core/Architecture/Logger/LogHelper.h"
#include "Core/Architecture/Logger/RollingFileSink.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

namespace Dravin::Architecture::Logger {
namespace {

using Testing::CapturedLog;
using Testing::TempFolder;

constexpr LocalTimestamp fixedTime{2025, 3, 7, 14, 2, 11, 45};

class LogLine : public testing::Test {
protected:
    CapturedLog log_{CapturedLog::Options{.Logger = {
                                              .MinimumLevel = LogEventLevel::Debug,
                                              .Clock = [] { return fixedTime; },
                                              .FirstSequenceId = 1,
                                              .ThreadId = [] { return 9; },
                                          }}};
};

TEST(LogLineBytes, FileHoldsTheExactLine) {
    TempFolder folder;
    Log::SetLogger(std::make_shared<StructuredLogger>(StructuredLogger::Settings{
        .Sink = std::make_shared<RollingFileSink>(RollingFileSink::Settings{.Folder = folder.Path()}),
        .Clock = [] { return fixedTime; },
        .FirstSequenceId = 1523,
        .ThreadId = [] { return 9; },
    }));
    LogHelper::Debug("升级完成");
    // The call passes a value, so the template is parsed and "{{x}}" comes out as "{x}". A call
    // without values writes its braces untouched.
    LogHelper::Info("{0} {{x}}", 12);
    Log::CloseAndFlush();

    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "Log - 20250307.log"),
              "[2025-03-07 14:02:11.045] [DBG] [1523 @ 9] 升级完成\r\n"
              "[2025-03-07 14:02:11.045] [INF] [1524 @ 9] 12 {x}\r\n");
}

TEST_F(LogLine, EachLevelWritesItsCodeAndVerboseNothing) {
    // Trace and Verbose lie below the fixture's Debug minimum, so neither may show up in the codes
    // or use up a number: ten events follow, numbered 1 to 10.
    LogHelper::Trace("trace {0}", 1);
    Log::Verbose("verbose");
    LogHelper::Debug("d");
    LogHelper::Info("i");
    LogHelper::Warn("w");
    LogHelper::Error("e");
    Log::Debug("D");
    Log::Information("I");
    Log::Warning("W");
    Log::Error("E");
    Log::Fatal("F");
    Log::Write(LogEventLevel::Warning, "dynamic");

    std::string codes;
    for (const LogEvent& logEvent : log_.Events()) {
        codes += std::string(LevelCode(logEvent.Level)) + ":" + logEvent.Message + " ";
    }
    EXPECT_EQ(codes, "DBG:d INF:i WRN:w ERR:e DBG:D INF:I WRN:W ERR:E FTL:F WRN:dynamic ");
    EXPECT_FALSE(Log::IsEnabled(LogEventLevel::Verbose));
    EXPECT_TRUE(Log::IsEnabled(LogEventLevel::Debug));
    // Dropped events take no sequence number.
    EXPECT_EQ(log_.Events().front().SequenceId, 1);
    EXPECT_EQ(log_.Events().back().SequenceId, 10);
}

TEST_F(LogLine, ErrorWrappersWriteTextAndExceptionsAsTheyShould) {
    const std::runtime_error failure("设备已断开 {0}");
    // The template has no hole, so the exception passed with it adds nothing to the line.
    LogHelper::Error("保存配置失败: 设备已断开", failure);
    LogHelper::Error("保存配置失败: {0}", std::make_exception_ptr(std::logic_error("bad state")));
    // A null exception still writes a line, with an empty message and its own sequence number 3.
    LogHelper::Error(std::exception_ptr{});
    LogHelper::Error(std::make_exception_ptr(std::out_of_range("index 7")));
    // The exception's full text serves as the template and the exception as its value, so the
    // named hole {braces} is filled with that same full text.
    LogHelper::Error(std::invalid_argument("no {braces} here"));
    LogHelper::Error("page said {\"a\":1} {{");

    EXPECT_EQ(log_.Lines(),
              "[2025-03-07 14:02:11.045] [ERR] [1 @ 9] 保存配置失败: 设备已断开\r\n"
              "[2025-03-07 14:02:11.045] [ERR] [2 @ 9] 保存配置失败: std::logic_error: bad state\r\n"
              "[2025-03-07 14:02:11.045] [ERR] [3 @ 9] \r\n"
              "[2025-03-07 14:02:11.045] [ERR] [4 @ 9] std::out_of_range: index 7\r\n"
              "[2025-03-07 14:02:11.045] [ERR] [5 @ 9] std::invalid_argument: no std::invalid_argument: no {braces} "
              "here here\r\n"
              "[2025-03-07 14:02:11.045] [ERR] [6 @ 9] page said {\"a\":1} {{\r\n");
}

TEST_F(LogLine, LineBreaksInValuesAreKept) {
    Log::Information("[Web]{0} ({1})", std::string("line 1\r\nline 2"), "app://index.html");
    EXPECT_EQ(log_.Events().at(0).Message, "[Web]line 1\r\nline 2 (app://index.html)");
}

TEST(LogWithoutLogger, AcceptsEveryCallAndWritesNothing) {
    // The logger is process-wide, so one left by an earlier test has to go before the calls below
    // can meet none.
    Log::CloseAndFlush();
    for (auto level : {LogEventLevel::Verbose, LogEventLevel::Debug, LogEventLevel::Fatal}) {
        EXPECT_FALSE(Log::IsEnabled(level));
    }
    Log::Fatal("nobody listens {0}", 1);
    LogHelper::Error(std::runtime_error("x"));
    Log::CloseAndFlush();
}

TEST(LogWithoutLogger, InstallingNullIsRefused) { EXPECT_THROW(Log::SetLogger(nullptr), std::invalid_argument); }

TEST(ConfigureLogger, WritesIntoTheFolderItIsGiven) {
    TempFolder folder;
    LogHelper::ConfigureLogger(folder.Path() / "Logs");
    const LocalTimestamp today = LocalTimestamp::Now();
    LogHelper::Info("程序启动 {0}", "2.0.0");
    LogHelper::Trace("never");
    Log::CloseAndFlush();

    const std::string name = LogFileName{today.DateKey(), 0}.ToString();
    const std::string content = TempFolder::ReadAll(folder.Path() / "Logs" / name);
    // The real thread id differs from run to run, so the search stops right before it; the
    // sequence number must be 1.
    EXPECT_NE(content.find("] [INF] [1 @ "), std::string::npos) << content;
    EXPECT_TRUE(content.ends_with("] 程序启动 2.0.0\r\n")) << content;
    EXPECT_EQ(content.find("never"), std::string::npos);
}

TEST(LocalTimestamp, TakesTheLocalZone) {
    using namespace std::chrono;
    const char* savedZone = std::getenv("TZ");
    // The text is copied because the setenv calls below may invalidate the pointer getenv
    // returned.
    const std::string saved = savedZone != nullptr ? savedZone : "";
    const auto instant = sys_days{2025y / March / 7} + 6h + 2min + 11s + 45ms;
    struct Zone {
        const char* tz;
        LocalTimestamp expected;
    };
    // POSIX zone strings count hours west of Greenwich: "CST-8" is eight hours ahead of UTC,
    // giving 14:02, and "EST+10" ten hours behind, giving 20:02 on the day before.
    for (const Zone& zone : {Zone{"UTC0", {2025, 3, 7, 6, 2, 11, 45}}, Zone{"CST-8", {2025, 3, 7, 14, 2, 11, 45}},
                             Zone{"EST+10", {2025, 3, 6, 20, 2, 11, 45}}}) {
        setenv("TZ", zone.tz, 1);
        tzset();
        EXPECT_EQ(LocalTimestamp::FromSystemTime(instant), zone.expected) << zone.tz;
    }
    setenv("TZ", "UTC0", 1);
    tzset();
    // One millisecond before the epoch is a negative count; rounding it towards zero would give
    // second 0 of 1970 instead of 23:59:59.999.
    EXPECT_EQ(LocalTimestamp::FromSystemTime(sys_days{1969y / December / 31} + 23h + 59min + 59s + 999ms),
              (LocalTimestamp{1969, 12, 31, 23, 59, 59, 999}));
    // An unset TZ and an empty one mean different things, so a variable that was not there is
    // removed, not set to "".
    if (savedZone != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
}  // namespace Dravin::Architecture::Logger
