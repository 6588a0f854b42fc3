// The shipped page's cost with the default scenario: the built program runs headless on
// Scenarios/default.json with its simulator dumps, once showing a minimal page (the end-to-end
// tests' page that greets and stays) and once the shipped page (Web/ of the source tree).
//
// After a warm-up (start, discovery, profile loads, the XInput switch) the run is watched for
// a while: the page's renderer process's proportional set size (Pss, from
// /proc/<pid>/smaps_rollup, the median of five readings a second apart, of the largest of the
// program's Chromium renderers), and the share of the controllers' report times that they
// missed because the host had not taken the previous report (from the dumps'
// missedInputReports and inputReportsHeard, over the watched time).
//
// Targets: the shipped page's renderer at most 2 × the minimal page's Pss, and the
// controllers miss less than 1 % of their report times behind it. DRAVIN_PAGE_WARMUP_S and
// DRAVIN_PAGE_WATCH_S change the warm-up (30 s unless set) and the watched time (20 s).

#include "fixtures/Processes.h"
#include "fixtures/TempFolder.h"

#include "DefaultScenarioRun.h"
#include "ProcessMemory.h"
#include "TargetFigures.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Dravin::Testing::ProcessesWith;
using Dravin::Testing::ProcessFile;
using Dravin::Testing::TempFolder;
using nlohmann::json;

std::chrono::seconds secondsFrom(const char* variable, int otherwise) {
    const char* text = std::getenv(variable);
    if (!text || !*text) return std::chrono::seconds(otherwise);
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return std::chrono::seconds(*end == '\0' && value > 0 ? value : otherwise);
}

// The parent of process `pid`, from the fourth field of its stat line.
std::optional<pid_t> parentOf(pid_t pid) {
    const auto stat = ProcessFile(pid, "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 2));
    char status = 0;
    pid_t parent = 0;
    if (!(fields >> status >> parent)) return std::nullopt;
    return parent;
}

bool descendsFrom(pid_t pid, pid_t ancestor) {
    for (int depth = 0; depth < 8; ++depth) {
        const auto parent = parentOf(pid);
        if (!parent || *parent <= 1) return false;
        if (*parent == ancestor) return true;
        pid = *parent;
    }
    return false;
}

// The largest Pss among the Chromium renderers under `program`: the page's renderer.
std::optional<double> rendererPssMb(pid_t program) {
    std::optional<double> largest;
    for (const pid_t pid : ProcessesWith({"--type=renderer"})) {
        if (!descendsFrom(pid, program)) continue;
        if (const auto pss = ProcessMemoryMb(pid, "smaps_rollup", "Pss:"))
            largest = std::max(largest.value_or(0), *pss);
    }
    return largest;
}

std::optional<double> settledRendererPssMb(pid_t program) {
    return SettledMb([program] { return rendererPssMb(program); });
}

// Report times of every controller so far, from the dumps: handed over and missed.
struct ReportTimes {
    double heard = 0;
    double missed = 0;
};

ReportTimes reportTimes(const std::filesystem::path& dumps) {
    ReportTimes times;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dumps, ignored)) {
        if (entry.path().extension() != ".json") continue;
        const auto dump = json::parse(TempFolder::ReadAll(entry.path()), nullptr, false);
        if (!dump.is_object()) continue;
        times.heard += dump.value("inputReportsHeard", 0.0);
        times.missed += dump.value("missedInputReports", 0.0);
    }
    return times;
}

struct PageRun {
    double rendererPssMb = 0;
    // Per cent of the report times in the watched time.
    double missedPercent = 0;
    double reportsPerSecond = 0;
};

// The program on the default scenario showing `page` (see DefaultScenarioRun).
std::optional<PageRun> runProgram(const std::filesystem::path& page, std::string& failure) {
    DefaultScenarioRun run(page);
    auto& program = run.Program();
    const auto dumps = run.Dumps();
    std::this_thread::sleep_for(secondsFrom("DRAVIN_PAGE_WARMUP_S", 30));
    const auto before = reportTimes(dumps);
    const auto watchedFrom = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(secondsFrom("DRAVIN_PAGE_WATCH_S", 20));
    const auto after = reportTimes(dumps);
    const double watched = std::chrono::duration<double>(std::chrono::steady_clock::now() - watchedFrom).count();
    const auto pss = settledRendererPssMb(program.Pid());
    program.Signal(SIGTERM);
    const auto outcome = program.Wait(std::chrono::seconds(30));
    if (!pss) {
        failure = "no renderer of the program was found: " + program.ErrorText();
        return std::nullopt;
    }
    if (!outcome.exited || outcome.status != 0) {
        failure = "the program did not end cleanly on SIGTERM: " + program.ErrorText();
        return std::nullopt;
    }
    const double heard = after.heard - before.heard;
    const double missed = after.missed - before.missed;
    if (heard <= 0) {
        failure = "the controllers' dumps show no report heard while watched";
        return std::nullopt;
    }
    return PageRun{*pss, 100.0 * missed / (heard + missed), heard / watched};
}

void ShippedPageWithDefaultScenario(benchmark::State& state) {
    for (auto _ : state) {
        std::string failure;
        const auto minimal = runProgram(DRAVIN_MINIMAL_PAGE, failure);
        const auto shipped = minimal ? runProgram(DRAVIN_SHIPPED_PAGE, failure) : std::nullopt;
        if (!shipped) {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.counters["minimal_pss_mb"] = minimal->rendererPssMb;
        state.counters["minimal_missed_pct"] = minimal->missedPercent;
        state.counters["shipped_pss_mb"] = shipped->rendererPssMb;
        state.counters["shipped_reports_per_s"] = shipped->reportsPerSecond;
        FigureWithCeiling(state, "pss_to_minimal", shipped->rendererPssMb / minimal->rendererPssMb, 2);
        FigureWithCeiling(state, "shipped_missed_pct", shipped->missedPercent, 1);
    }
}
BENCHMARK(ShippedPageWithDefaultScenario)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
