// Time from starting the program (headless) to its page receiving "helloFromBackend",
// beside the time the browser alone takes from its start to the first script of a small
// page, started with the switches the program gives it. Fresh: every repetition with
// fresh local data (a first start: the browser's version is asked, its profile made).
// Again: every repetition with the local data of the one before (an ordinary start).
// The page reports the moment of delivery through the page log and then ends the
// program; the browser alone reports its script's moment on its console, which it logs.

#include "Platform/Browser/BrowserCommandLine.h"
#include "Platform/Browser/BrowserProcess.h"
#include "Platform/Browser/BrowserRuntime.h"
#include "Platform/Browser/DevToolsFraming.h"
#include "fixtures/ChildProgram.h"
#include "fixtures/TempFolder.h"

#include "ProcessRuns.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace Dravin::Platform::Browser;
using Dravin::Testing::ChildProgram;
using Dravin::Testing::TempFolder;

long long nowSinceEpoch() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The number after `marker` in `file`; nothing when it is not there.
std::optional<long long> numberAfter(const std::filesystem::path& file, std::string_view marker) {
    const auto text = TempFolder::ReadAll(file);
    const auto at = text.find(marker);
    if (at == std::string::npos) return std::nullopt;
    return std::stoll(text.substr(at + marker.size()));
}

// The delivery time the page logged, in milliseconds since the epoch.
std::optional<long long> deliveredAt(const std::filesystem::path& logs) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(logs, ignored)) {
        if (auto at = numberAfter(entry.path(), "[Web]helloFromBackend at ")) return at;
    }
    return std::nullopt;
}

// One start of the program with `local` as its local data folder: how long it took,
// in milliseconds, or nothing when it did not answer and end.
std::optional<long long> programStart(const std::filesystem::path& local) {
    TempFolder install;
    std::filesystem::create_directories(install.Path() / "Web");
    std::filesystem::copy_file(std::filesystem::path(DRAVIN_STARTUP_PAGE) / "index.html",
                               install.Path() / "Web" / "index.html");
    // Only the log of this start counts.
    std::error_code ignored;
    std::filesystem::remove_all(local / "Logs", ignored);
    const auto startedAt = nowSinceEpoch();
    const auto outcome = ChildProgram::Run(
        DRAVIN_PROGRAM, {"--headless"},
        {"DRAVIN_INSTALL_DIR=" + install.Path().string(), "DRAVIN_LOCAL_DIR=" + local.string()},
        std::chrono::seconds(60));
    const auto delivered = deliveredAt(local / "Logs");
    if (!outcome.exited || outcome.status != 0 || !delivered) return std::nullopt;
    return *delivered - startedAt;
}

// One start of the browser alone with `profile`, showing a small page: how long until
// the page's first script ran, in milliseconds, or nothing when it did not run.
std::optional<long long> rawStart(const std::filesystem::path& profile) {
    const auto executable = BrowserRuntime::FindExecutable({});
    if (!executable) return std::nullopt;
    BrowserCommandLine::Settings settings;
    settings.UserDataFolder = profile;
    settings.Headless = true;
    settings.RunningAsRoot = geteuid() == 0;
    // The console's messages go to the browser's log.
    settings.AdditionalArguments = "--enable-logging=stderr";
    auto arguments = BrowserCommandLine::Build(settings);
    // Headless, the last argument is the page to start with.
    arguments.back() = "file://" + (std::filesystem::path(DRAVIN_RAW_STARTUP_PAGE) / "index.html").string();
    TempFolder logs;
    const auto errorLog = logs.Path() / "stderr.log";

    const auto startedAt = nowSinceEpoch();
    auto browser = BrowserProcess::Start(*executable, arguments, errorLog);
    std::optional<long long> ran;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !ran && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ran = numberAfter(errorLog, "first script at ");
    }
    std::string close;
    DevToolsFraming::AppendFrame(close, R"({"id":1,"method":"Browser.close","params":{}})");
    const int commands = browser->TakeCommandFd();
    (void)!write(commands, close.data(), close.size());
    browser->Terminate(std::chrono::seconds(5));
    ::close(commands);
    if (!ran) return std::nullopt;
    return *ran - startedAt;
}

void report(benchmark::State& state, std::optional<long long> milliseconds, const char* failure) {
    if (!milliseconds) {
        state.SkipWithError(failure);
        return;
    }
    state.SetIterationTime(static_cast<double>(*milliseconds) / 1000.0);
}

constexpr const char* programFailed = "the program did not answer the page's greeting and end";
constexpr const char* browserFailed = "the browser did not run the page's script";

void BM_StartToFirstGreetingAnswer(benchmark::State& state) {
    for (auto _ : state) {
        TempFolder local;
        report(state, programStart(local.Path()), programFailed);
    }
}

void BM_StartToFirstGreetingAnswerAgain(benchmark::State& state) {
    TempFolder local;
    if (!programStart(local.Path())) state.SkipWithError(programFailed);
    for (auto _ : state) report(state, programStart(local.Path()), programFailed);
}

void BM_BrowserAloneStartToFirstScript(benchmark::State& state) {
    for (auto _ : state) {
        TempFolder profile;
        report(state, rawStart(profile.Path()), browserFailed);
    }
}

void BM_BrowserAloneStartToFirstScriptAgain(benchmark::State& state) {
    TempFolder profile;
    if (!rawStart(profile.Path())) state.SkipWithError(browserFailed);
    for (auto _ : state) report(state, rawStart(profile.Path()), browserFailed);
}

// Each beside its baseline, so that both see the same machine.
BENCHMARK(BM_BrowserAloneStartToFirstScript)->Apply(TenProcessRuns);
BENCHMARK(BM_StartToFirstGreetingAnswer)->Apply(TenProcessRuns);
BENCHMARK(BM_BrowserAloneStartToFirstScriptAgain)->Apply(TenProcessRuns);
BENCHMARK(BM_StartToFirstGreetingAnswerAgain)->Apply(TenProcessRuns);

}  // namespace
