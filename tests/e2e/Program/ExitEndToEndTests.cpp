// How the built program ends, headless: at the page's "exitApp" and on SIGTERM at once,
// keeping what the page stored and leaving no browser behind; when its browser or the
// page's renderer dies, with an error line and a failure status.

#include "ProgramRun.h"
#include "fixtures/StartedProgram.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string logText(const std::filesystem::path& local) {
    std::string text;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(local / "Logs", ignored)) {
        text += TempFolder::ReadAll(entry.path());
    }
    return text;
}

// The rest of the first log line after `marker`; nothing while there is none.
std::optional<std::string> afterMarker(const std::filesystem::path& local, std::string_view marker) {
    const auto text = logText(local);
    const auto at = text.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const auto from = at + marker.size();
    return text.substr(from, text.find_first_of("\r\n", from) - from);
}

// The processes, but this one, whose command line holds each of `parts`.
std::vector<pid_t> processesWith(const std::vector<std::string>& parts) {
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        auto commandLine = TempFolder::ReadAll(entry.path() / "cmdline");
        std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
        const pid_t pid = std::stoi(name);
        if (pid != getpid() && std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
                return commandLine.find(part) != std::string::npos;
            })) {
            found.push_back(pid);
        }
    }
    return found;
}

std::string profileSwitch(const std::filesystem::path& local) {
    return "--user-data-dir=" + (local / "BrowserProfile").string();
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    for (const auto until = Clock::now() + limit; Clock::now() < until;) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

// The program, headless, with the page pages/<page> and the local data folder `local`,
// running while the test acts on it.
class RunningProgram {
public:
    RunningProgram(const std::string& page, const std::filesystem::path& local) : local_(local) {
        ProgramRun::InstallPage(install_.Path(), page);
        program_.emplace(DRAVIN_PROGRAM, std::vector<std::string>{"--headless"},
                         std::vector<std::string>{"DRAVIN_INSTALL_DIR=" + install_.Path().string(),
                                                  "DRAVIN_LOCAL_DIR=" + local.string()},
                         install_.Path() / "stderr.log");
    }

    StartedProgram& Program() { return *program_; }

    // The rest of the log line after `marker`, once the program has logged it.
    std::optional<std::string> WaitForLog(std::string_view marker) const {
        std::optional<std::string> found;
        waitUntil([&] { return (found = afterMarker(local_, marker)).has_value(); }, 30s);
        return found;
    }

    // The browser's process id, from the line that reports its start.
    pid_t BrowserPid() const {
        const auto rest = WaitForLog("started (pid ");
        return rest ? std::stoi(*rest) : -1;
    }

    // Its exit status (-1 when it is still running or ended by a signal) and when it ended.
    std::pair<int, std::chrono::system_clock::time_point> WaitForEnd() {
        const auto outcome = program_->Wait(30s);
        return {outcome.exited ? outcome.status : -1, std::chrono::system_clock::now()};
    }

private:
    TempFolder install_;
    std::filesystem::path local_;
    std::optional<StartedProgram> program_;
};

// Nothing of the browser is left: its own process has been reaped, and the processes it
// started (renderers and helpers, all named after the profile) follow it soon.
void expectNoBrowserLeft(pid_t browser, const std::filesystem::path& local) {
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(browser))) << "the browser outlived the program";
    EXPECT_TRUE(waitUntil([&] { return processesWith({profileSwitch(local)}).empty(); }, 10s))
        << processesWith({profileSwitch(local)}).size() << " browser processes left";
}

constexpr std::string_view greeted = "WebMessageReceived, helloFromAnothorSide";

long long millisecondsSinceEpoch(std::chrono::system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

TEST(ExitEndToEnd, ExitAppEndsTheProgramAtOnceAndWhatThePageStoredJustBeforeSurvives) {
    TempFolder local;
    {
        RunningProgram program("storage/index.html", local.Path());
        const pid_t browser = program.BrowserPid();
        const auto [status, endedAt] = program.WaitForEnd();
        ASSERT_EQ(status, 0) << logText(local.Path());
        EXPECT_EQ(afterMarker(local.Path(), "[Web]runs before this one: "), "0 ()");
        const auto asked = afterMarker(local.Path(), "[Web]exitApp at ");
        ASSERT_TRUE(asked) << logText(local.Path());
        // A bound for correctness only; bench_ExitTime measures how soon.
        EXPECT_LT(millisecondsSinceEpoch(endedAt) - std::stoll(*asked), 3000);
        expectNoBrowserLeft(browser, local.Path());
        EXPECT_THAT(logText(local.Path()), ::testing::Not(::testing::HasSubstr("[ERR]")));
    }
    RunningProgram again("storage/index.html", local.Path());
    ASSERT_EQ(again.WaitForEnd().first, 0) << logText(local.Path());
    EXPECT_THAT(logText(local.Path()), ::testing::HasSubstr("[Web]runs before this one: 1 ()"));
}

TEST(ExitEndToEnd, SigtermEndsTheProgramAtOnceWithItsBrowser) {
    TempFolder local;
    RunningProgram program("stays/index.html", local.Path());
    const pid_t browser = program.BrowserPid();
    ASSERT_TRUE(program.WaitForLog(greeted)) << logText(local.Path());
    const auto sent = std::chrono::system_clock::now();
    program.Program().Signal(SIGTERM);
    const auto [status, endedAt] = program.WaitForEnd();
    EXPECT_EQ(status, 0);
    EXPECT_LT(endedAt - sent, 3s);
    expectNoBrowserLeft(browser, local.Path());
}

TEST(ExitEndToEnd, ABrowserOrRendererThatDiesEndsTheProgramWithAnErrorAndAFailureStatus) {
    struct Case {
        const char* name;
        std::function<void(pid_t browser, const std::filesystem::path& local)> kill;
        const char* error;
    };
    const Case cases[] = {
        {"browser", [](pid_t browser, const std::filesystem::path&) { ::kill(browser, SIGKILL); },
         "The browser process ended unexpectedly (signal 9 (Killed))"},
        {"renderer",
         [](pid_t, const std::filesystem::path& local) {
             for (pid_t renderer : processesWith({profileSwitch(local), "--type=renderer"})) ::kill(renderer, SIGKILL);
         },
         "The page's renderer ended"},
    };
    for (const auto& [name, killer, error] : cases) {
        SCOPED_TRACE(name);
        TempFolder local;
        RunningProgram program("stays/index.html", local.Path());
        const pid_t browser = program.BrowserPid();
        ASSERT_TRUE(program.WaitForLog(greeted)) << logText(local.Path());
        killer(browser, local.Path());
        EXPECT_EQ(program.WaitForEnd().first, 1) << logText(local.Path());
        const auto log = logText(local.Path());
        EXPECT_THAT(log, ::testing::HasSubstr(error));
        EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("The application window was closed")));
        expectNoBrowserLeft(browser, local.Path());
    }
}

}  // namespace
}  // namespace Dravin::Testing
