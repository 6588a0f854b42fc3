// Time from starting the program (headless) to its page receiving "helloFromBackend",
// beside the time the browser alone takes from its start to the first script of a small
// page, started with the switches the program gives it. One start at a time, program and
// browser alone in turn. First start: fresh local data (the browser's version is asked,
// its profile made) and a fresh profile for the browser alone. Ordinary start: the local
// data and profile of the start before. The page reports the moment of delivery through
// the page log and then ends the program; the browser alone reports its script's moment
// on its console, which it logs.

#include "Platform/Browser/BrowserCommandLine.h"
#include "Platform/Browser/BrowserProcess.h"
#include "Platform/Browser/BrowserRuntime.h"
#include "Platform/Browser/DevToolsFraming.h"
#include "fixtures/ChildProgram.h"
#include "fixtures/TempFolder.h"

#include "MeasuredProgram.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
    const auto outcome =
        ChildProgram::Run(MeasuredProgram(), {"--headless"},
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

struct Figures {
    std::vector<double> program;
    std::vector<double> raw;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(benchmark::State& state, const Figures& figures, double ceiling) {
    const double program = median(figures.program);
    const double raw = median(figures.raw);
    state.SetIterationTime(program / 1000.0);
    state.counters["program_ms"] = program;
    state.counters["program_min_ms"] = *std::min_element(figures.program.begin(), figures.program.end());
    state.counters["program_max_ms"] = *std::max_element(figures.program.begin(), figures.program.end());
    state.counters["raw_ms"] = raw;
    state.counters["raw_min_ms"] = *std::min_element(figures.raw.begin(), figures.raw.end());
    state.counters["raw_max_ms"] = *std::max_element(figures.raw.begin(), figures.raw.end());
    state.counters["ratio"] = program / raw;
    state.counters["ceiling"] = ceiling;
}

constexpr const char* programFailed = "the program did not answer the page's greeting and end";
constexpr const char* browserFailed = "the browser did not run the page's script";
constexpr int pairs = 10;

// One start of each, alternating, the order swapped every pair, so both see the same
// machine; `local` and `profile` give each start its folder.
template <typename Local, typename Profile>
void interleaved(benchmark::State& state, Local&& local, Profile&& profile, double ceiling) {
    Figures figures;
    for (auto _ : state) {
        for (int pair = 0; pair < pairs; ++pair) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (pair % 2 == 0)) {
                    const auto took = programStart(local());
                    if (!took) return state.SkipWithError(programFailed);
                    figures.program.push_back(static_cast<double>(*took));
                } else {
                    const auto took = rawStart(profile());
                    if (!took) return state.SkipWithError(browserFailed);
                    figures.raw.push_back(static_cast<double>(*took));
                }
            }
        }
    }
    report(state, figures, ceiling);
}

// Every start with fresh local data and a fresh browser profile.
void BM_FirstStart(benchmark::State& state) {
    std::optional<TempFolder> local;
    std::optional<TempFolder> profile;
    interleaved(
        state, [&] { return local.emplace().Path(); }, [&] { return profile.emplace().Path(); }, 1.25);
}

// Every start with the local data and profile of the one before.
void BM_OrdinaryStart(benchmark::State& state) {
    TempFolder local;
    TempFolder profile;
    if (!programStart(local.Path())) return state.SkipWithError(programFailed);
    if (!rawStart(profile.Path())) return state.SkipWithError(browserFailed);
    interleaved(
        state, [&] { return local.Path(); }, [&] { return profile.Path(); }, 1.15);
}

BENCHMARK(BM_FirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OrdinaryStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
