// Resident memory of the program (headless, no controller) while its page asks at once for
// fifty copies of a megabyte enciphered, fifty as it is and twenty pastes. The idle figure
// is read after the greeting and before the flood, which the page starts two seconds after
// it; the peak is the kernel's high-water mark once every request has its answer.
//   build/default/bench/bench_ClipboardFloodMemory

#include "MeasuredProgram.h"
#include "ProcessMemory.h"
#include "ProgramLog.h"
#include "fixtures/StartedProgram.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Dravin::Testing::StartedProgram;
using Dravin::Testing::TempFolder;
using namespace std::chrono_literals;

void HundredMegabyteCopiesAndTwentyPastesAtOnce(benchmark::State& state) {
    for (auto _ : state) {
        TempFolder install;
        TempFolder local;
        std::filesystem::create_directories(install.Path() / "Web");
        std::filesystem::copy_file(DRAVIN_CLIPBOARD_FLOOD_PAGE, install.Path() / "Web" / "index.html");
        const auto logs = local.Path() / "Logs";
        StartedProgram program(
            MeasuredProgram(), {"--headless"},
            {"DRAVIN_INSTALL_DIR=" + install.Path().string(), "DRAVIN_LOCAL_DIR=" + local.Path().string()},
            install.Path() / "stderr.log", install.Path() / "stdout.log");
        if (!WaitUntil([&] { return LogHolds(logs, "[Web]greeted"); }, 60s)) {
            state.SkipWithError("the page was not greeted");
            return;
        }
        // Three readings well within the two seconds before the flood.
        std::vector<double> readings;
        for (int i = 0; i < 3; ++i) {
            if (i > 0) std::this_thread::sleep_for(300ms);
            if (const auto reading = ProcessMemoryMb(program.Pid(), "status", "VmRSS:")) readings.push_back(*reading);
        }
        const auto startPeak = ProcessMemoryMb(program.Pid(), "status", "VmHWM:");
        if (readings.size() != 3 || !startPeak || LogHolds(logs, "WebMessageReceived, copyToClipboard")) {
            state.SkipWithError("the idle figures could not be read before the flood");
            return;
        }
        std::ranges::nth_element(readings, readings.begin() + 1);
        const auto floodAt = std::chrono::steady_clock::now();
        if (!WaitUntil([&] { return LogHolds(logs, "[Web]answers: "); }, 240s)) {
            state.SkipWithError("not every request was answered");
            return;
        }
        const auto took = std::chrono::steady_clock::now() - floodAt;
        const auto peak = ProcessMemoryMb(program.Pid(), "status", "VmHWM:");
        program.Signal(SIGTERM);
        const auto outcome = program.Wait(30s);
        if (!peak || !outcome.exited || outcome.status != 0) {
            state.SkipWithError("the program did not end as asked");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        state.counters["idle_rss_mb"] = readings[1];
        state.counters["start_peak_mb"] = *startPeak;
        state.counters["peak_rss_mb"] = *peak;
        state.counters["peak_over_idle_mb"] = *peak - readings[1];
    }
}
BENCHMARK(HundredMegabyteCopiesAndTwentyPastesAtOnce)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
