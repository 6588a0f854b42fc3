// Resident memory of the program over a long run: headless, on the default scenario with its
// simulator dumps, showing the end-to-end tests' page that greets and stays. The growth counts
// from the end of a warm-up (start, discovery, profile loads, the XInput switch) to the end of
// the run; `growth_mb_per_25_min` scales it to the 25 minutes that follow a 5-minute warm-up in
// a 30-minute run. `anon_growth_mb` is the growth of the anonymous part alone, what the program
// allocates: on a busy machine the kernel drops and reloads the pages of the program's files,
// which moves the whole by a megabyte or two either way. The run lasts DRAVIN_SOAK_MINUTES (30 unless set) and its
// warm-up DRAVIN_SOAK_WARMUP_MINUTES (5 unless set; at most half the run), so a short look is possible:
//   DRAVIN_SOAK_MINUTES=10 DRAVIN_SOAK_WARMUP_MINUTES=2 build/default/bench/bench_SoakMemory

#include "DefaultScenarioRun.h"
#include "ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {

using Minutes = std::chrono::duration<double, std::ratio<60>>;

Minutes minutesFrom(const char* variable, double otherwise) {
    const char* text = std::getenv(variable);
    if (!text || !*text) return Minutes(otherwise);
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return Minutes(*end == '\0' && value > 0 ? value : otherwise);
}

// Resident memory of a process in MB: all of it (VmRSS), and the anonymous part (RssAnon),
// which is what the program allocates. The rest maps files (the program, its libraries), which
// the kernel may drop and read back at any time on a busy machine.
struct Resident {
    double AllMb = 0;
    double AnonymousMb = 0;
};

// Each the median of readings a second apart (see SettledMb); nothing once the process has gone.
std::optional<Resident> settledResident(pid_t pid) {
    const auto all = SettledMb([pid] { return ProcessMemoryMb(pid, "status", "VmRSS:"); });
    const auto anonymous = SettledMb([pid] { return ProcessMemoryMb(pid, "status", "RssAnon:"); });
    if (!all || !anonymous) return std::nullopt;
    return Resident{*all, *anonymous};
}

// Whether some dump was rewritten within the last `recently`: a controller's dump is
// rewritten only while it changes, and the heartbeats change the loaded ones.
bool dumpsFresh(const std::filesystem::path& folder, std::chrono::seconds recently) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (entry.path().extension() != ".json") continue;
        if (std::filesystem::file_time_type::clock::now() - entry.last_write_time() <= recently) return true;
    }
    return false;
}

void SoakWithSimulatorDumps(benchmark::State& state) {
    const auto run = minutesFrom("DRAVIN_SOAK_MINUTES", 30);
    const auto warmUp = std::min(minutesFrom("DRAVIN_SOAK_WARMUP_MINUTES", 5), run / 2);
    for (auto _ : state) {
        DefaultScenarioRun soak(DRAVIN_SOAK_PAGE);
        auto& program = soak.Program();
        const auto dumps = soak.Dumps();
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_until(started + std::chrono::duration_cast<std::chrono::seconds>(warmUp));
        const auto before = settledResident(program.Pid());
        const auto measuredFrom = std::chrono::steady_clock::now();
        std::this_thread::sleep_until(started + std::chrono::duration_cast<std::chrono::seconds>(run));
        const auto after = settledResident(program.Pid());
        const auto measured = std::chrono::steady_clock::now() - measuredFrom;
        const bool fresh = dumpsFresh(dumps, std::chrono::seconds(10));
        program.Signal(SIGTERM);
        const auto outcome = program.Wait(std::chrono::seconds(30));
        if (!before || !after) {
            state.SkipWithError("the program ended during the run");
            return;
        }
        if (!fresh) {
            state.SkipWithError("the simulator's dumps were not being rewritten at the end of the run");
            return;
        }
        if (!outcome.exited || outcome.status != 0) {
            state.SkipWithError("the program did not end cleanly on SIGTERM");
            return;
        }
        const double growth = after->AllMb - before->AllMb;
        const double anonymousGrowth = after->AnonymousMb - before->AnonymousMb;
        state.SetIterationTime(std::chrono::duration<double>(measured).count());
        state.counters["rss_after_warm_up_mb"] = before->AllMb;
        state.counters["rss_at_end_mb"] = after->AllMb;
        state.counters["growth_mb"] = growth;
        state.counters["growth_mb_per_25_min"] = growth * 25.0 / Minutes(measured).count();
        state.counters["anon_after_warm_up_mb"] = before->AnonymousMb;
        state.counters["anon_growth_mb"] = anonymousGrowth;
    }
}
BENCHMARK(SoakWithSimulatorDumps)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
