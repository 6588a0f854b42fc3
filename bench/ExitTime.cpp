// Time from the page's "exitApp" to the end of the program's process (headless). Every
// repetition is a fresh process with fresh local data; the page reports through the page
// log when it asks. A browser process of the program still there a second after the end
// spoils the run.

#include "fixtures/ChildProgram.h"
#include "fixtures/Processes.h"
#include "fixtures/TempFolder.h"

#include "MeasuredProgram.h"
#include "ProcessRuns.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Dravin::Testing::ChildProgram;
using Dravin::Testing::ProcessesWith;
using Dravin::Testing::TempFolder;

// The number after the first `marker` in the logs; nothing when there is none.
std::optional<long long> loggedNumber(const std::filesystem::path& logs, std::string_view marker) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(logs, ignored)) {
        const auto text = TempFolder::ReadAll(entry.path());
        const auto at = text.find(marker);
        if (at != std::string::npos) return std::stoll(text.substr(at + marker.size()));
    }
    return std::nullopt;
}

// Whether a process whose command line names `profile` as its user data folder runs.
bool browserOf(const std::filesystem::path& profile) {
    return !ProcessesWith({"--user-data-dir=" + profile.string()}).empty();
}

long long nowSinceEpoch() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Runs the program to its end and gives its exit status and when it ended, in
// milliseconds since the epoch; nothing when it does not end within a minute. Watched
// closely: the time measured is short.
std::optional<std::pair<int, long long>> runToEnd(const std::vector<std::string>& variables) {
    auto environment = ChildProgram::EnvironmentWith(variables);
    const auto program = MeasuredProgram();
    auto arguments = ChildProgram::CommandLine(program, {"--headless"});
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, ChildProgram::Pointers(arguments).data(),
                    ChildProgram::Pointers(environment).data()) != 0) {
        return std::nullopt;
    }
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         std::chrono::steady_clock::now() < until;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (!WIFEXITED(status)) return std::nullopt;
            return std::make_pair(WEXITSTATUS(status), nowSinceEpoch());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

void BM_ExitAppToProcessEnd(benchmark::State& state) {
    for (auto _ : state) {
        TempFolder install;
        TempFolder local;
        std::filesystem::create_directories(install.Path() / "Web");
        std::filesystem::copy_file(std::filesystem::path(DRAVIN_EXIT_PAGE) / "index.html",
                                   install.Path() / "Web" / "index.html");
        const auto end =
            runToEnd({"DRAVIN_INSTALL_DIR=" + install.Path().string(), "DRAVIN_LOCAL_DIR=" + local.Path().string()});
        const auto asked = loggedNumber(local.Path() / "Logs", "[Web]exitApp at ");
        if (!end || end->first != 0 || !asked) {
            state.SkipWithError("the program did not answer the page's greeting and end");
            return;
        }
        state.SetIterationTime(static_cast<double>(end->second - *asked) / 1000.0);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (browserOf(local.Path() / "BrowserProfile")) {
            state.SkipWithError("a browser process of the program was still there a second after its end");
            return;
        }
    }
}
BENCHMARK(BM_ExitAppToProcessEnd)->Apply(TenProcessRuns);

}  // namespace
