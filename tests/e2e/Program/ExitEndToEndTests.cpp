// How the built program ends, headless: at the page's "exitApp" and on SIGTERM, keeping
// what the page stored and leaving no browser behind (how soon is bench_ExitTime's to
// measure); when its browser or the page's renderer dies, with an error line and a failure
// status; every orderly end with a last log line that says why.

#include "RunningProgram.h"
#include "ScenarioProgram.h"
#include "fixtures/Processes.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Dravin::Testing {
namespace {

std::string profileSwitch(const std::filesystem::path& local) {
    return "--user-data-dir=" + (local / "BrowserProfile").string();
}

// Nothing of the browser is left: its own process has been reaped, and the processes it
// started (renderers and helpers, all named after the profile) follow it soon.
void expectNoBrowserLeft(pid_t browser, const std::filesystem::path& local) {
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(browser))) << "the browser outlived the program";
    EXPECT_TRUE(WaitUntil([&] { return ProcessesWith({profileSwitch(local)}).empty(); }))
        << ProcessesWith({profileSwitch(local)}).size() << " browser processes left";
}

// The log's last line and how many lines tell an end of the application.
std::pair<std::string, long> lastLineAndEnds(const std::vector<std::string>& lines) {
    const auto ends = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("The application ends (") != std::string::npos;
    });
    return {lines.empty() ? std::string() : lines.back(), static_cast<long>(ends)};
}

TEST(ExitEndToEnd, ExitAppEndsTheProgramAndWhatThePageStoredJustBeforeSurvives) {
    TempFolder local;
    {
        RunningProgram program("storage/index.html", local.Path());
        const pid_t browser = program.BrowserPid();
        ASSERT_EQ(program.WaitForEnd(), 0) << LogTextOf(local.Path());
        EXPECT_EQ(LoggedAfter(local.Path(), "[Web]runs before this one: "), "0 ()");
        EXPECT_TRUE(LoggedAfter(local.Path(), "[Web]exitApp at ")) << LogTextOf(local.Path());
        expectNoBrowserLeft(browser, local.Path());
        EXPECT_THAT(LogTextOf(local.Path()), ::testing::Not(::testing::HasSubstr("[ERR]")));
    }
    RunningProgram again("storage/index.html", local.Path());
    ASSERT_EQ(again.WaitForEnd(), 0) << LogTextOf(local.Path());
    EXPECT_THAT(LogTextOf(local.Path()), ::testing::HasSubstr("[Web]runs before this one: 1 ()"));
}

TEST(ExitEndToEnd, SigtermEndsTheProgramWithItsBrowser) {
    TempFolder local;
    RunningProgram program("stays/index.html", local.Path());
    const pid_t browser = program.BrowserPid();
    ASSERT_TRUE(program.WaitForLog(Greeted)) << LogTextOf(local.Path());
    program.Program().Signal(SIGTERM);
    EXPECT_EQ(program.WaitForEnd(), 0);
    expectNoBrowserLeft(browser, local.Path());
}

TEST(ExitEndToEnd, ABrowserOrRendererThatDiesEndsTheProgramWithAnErrorAndAFailureStatus) {
    struct Case {
        const char* name;
        std::function<void(pid_t browser, const std::filesystem::path& local)> kill;
        const char* error;
        const char* ended;
    };
    const Case cases[] = {
        {"browser", [](pid_t browser, const std::filesystem::path&) { ::kill(browser, SIGKILL); },
         "The browser process ended unexpectedly (signal 9 (Killed))",
         "The application ends (the browser process ended); exit status 1"},
        {"renderer",
         [](pid_t, const std::filesystem::path& local) {
             for (pid_t renderer : ProcessesWith({profileSwitch(local), "--type=renderer"})) ::kill(renderer, SIGKILL);
         },
         "The page's renderer ended", "The application ends (the page's renderer ended); exit status 1"},
    };
    for (const auto& [name, killer, error, ended] : cases) {
        SCOPED_TRACE(name);
        TempFolder local;
        RunningProgram program("stays/index.html", local.Path());
        const pid_t browser = program.BrowserPid();
        ASSERT_TRUE(program.WaitForLog(Greeted)) << LogTextOf(local.Path());
        killer(browser, local.Path());
        EXPECT_EQ(program.WaitForEnd(), 1) << LogTextOf(local.Path());
        const auto log = LogTextOf(local.Path());
        EXPECT_THAT(log, ::testing::HasSubstr(error));
        EXPECT_THAT(program.Program().ErrorText(), ::testing::HasSubstr(std::string("dravin: ") + error));
        EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("The application window was closed")));
        EXPECT_THAT(lastLineAndEnds(ProgramRun::LogLines(local.Path() / "Logs")),
                    ::testing::Pair(::testing::EndsWith(ended), 1));
        expectNoBrowserLeft(browser, local.Path());
    }
}

// Every orderly end writes one line, the log's last, that says why and with which status
// the program ends, so that such an end can be told from a kill. (A headless browser's page
// cannot close its window: the host page's unit tests cover that end.)
TEST(ExitEndToEnd, EveryOrderlyEndSaysWhyAndWithWhichStatusInTheLogsLastLine) {
    struct Case {
        const char* page;
        int signal;  // 0: the page ends the program itself
        const char* ended;
    };
    const Case cases[] = {
        {"storage/index.html", 0, "[INF] The application ends (the page's exitApp); exit status 0"},
        {"stays/index.html", SIGTERM, "[INF] The application ends (SIGTERM); exit status 0"},
        {"stays/index.html", SIGINT, "[INF] The application ends (SIGINT); exit status 0"},
    };
    for (const auto& [page, signal, ended] : cases) {
        SCOPED_TRACE(ended);
        TempFolder local;
        RunningProgram program(page, local.Path());
        if (signal != 0) {
            ASSERT_TRUE(program.WaitForLog(Greeted)) << LogTextOf(local.Path());
            program.Program().Signal(signal);
        }
        ASSERT_EQ(program.WaitForEnd(), 0) << LogTextOf(local.Path());
        auto [last, ends] = lastLineAndEnds(ProgramRun::LogLines(local.Path() / "Logs"));
        // Without the sequence number and thread: "[time] [INF] [n @ t] text".
        last = std::regex_replace(last, std::regex(R"(^\[[^\]]*\] (\[[A-Z]{3}\]) \[\d+ @ \d+\] )"), "$1 ");
        EXPECT_EQ(last, ended) << LogTextOf(local.Path());
        EXPECT_EQ(ends, 1) << LogTextOf(local.Path());
    }
}

// A browser killed while a controller sends live input faster than the page takes it leaves
// many script calls unanswered: they are counted into the one line of the cause, which
// standard error repeats, instead of a failure line each.
TEST(ExitEndToEnd, ABrowserThatDiesUnderLiveInputGivesItsCauseOnceWithTheCallsItDropped) {
    ScenarioProgram run(R"({"from": "listening", "controllers": [{"model": "RowanPro", "inputRate": 1000}]})", false,
                        "slowinput/index.html");
    const auto logged = [&](const char* marker) {
        return ScenarioProgram::WaitUntil([&] { return run.LogText().find(marker) != std::string::npos; });
    };
    ASSERT_TRUE(logged("started (pid ")) << run.LogText();
    const auto text = run.LogText();
    const pid_t browser = std::stoi(text.substr(text.find("started (pid ") + 13));
    ASSERT_TRUE(logged("[Web]live input piles up")) << run.LogText();
    ::kill(browser, SIGKILL);
    const auto outcome = run.program->Wait(HangLimit);
    ASSERT_TRUE(outcome.exited) << run.LogText();
    EXPECT_EQ(outcome.status, 1);

    const auto lines = run.LogLines();
    EXPECT_THAT(lines, ::testing::Each(::testing::Not(::testing::HasSubstr("OnUnobservedException"))));
    const std::string cause = R"(The browser process ended unexpectedly \(signal 9 \(Killed\)\): .+; )"
                              R"([1-9][0-9]* script calls? in flight (was|were) dropped$)";
    const auto matching = [](const std::vector<std::string>& texts, const std::string& pattern) {
        return std::count_if(texts.begin(), texts.end(),
                             [&](const std::string& line) { return std::regex_search(line, std::regex(pattern)); });
    };
    EXPECT_EQ(matching(lines, R"(\[ERR\] \[\d+ @ \d+\] )" + cause), 1) << run.LogText();
    std::vector<std::string> errorLines;
    std::istringstream errors(run.program->ErrorText());
    for (std::string line; std::getline(errors, line);) errorLines.push_back(line);
    EXPECT_EQ(matching(errorLines, "^dravin: " + cause), 1) << run.program->ErrorText();
    EXPECT_THAT(
        lastLineAndEnds(lines),
        ::testing::Pair(::testing::EndsWith("The application ends (the browser process ended); exit status 1"), 1));
}

}  // namespace
}  // namespace Dravin::Testing
