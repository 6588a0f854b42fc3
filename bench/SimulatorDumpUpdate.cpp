// A wired RowanPro's whole firmware update on the real clock, with and without the scenario
// runner's dumps: the firmware-update service and its library host driving the real library,
// the threaded simulator played by a ScenarioRunner, the controller's simulated boot code.
//
// Timed per update: FirmwareUpdateService::Update with the catalogue's triple-layout package,
// from the call to its answer (see FirmwareUpdateRun.h). Every update is of a fresh controller
// of a fresh runner (blank flash); it must come back after its reset in application mode with
// the package's version. dump:0 runs without a dump folder, dump:1 with one, where the
// controller's file is rewritten while the update's link messages arrive.
//
// Counters: the median update, and on dump:1 its ratio to dump:0's median (when that ran
// first); the target is a ratio of at most 1.5.

#include "FirmwareUpdateRun.h"
#include "Simulator/Controllers/Scenario.h"
#include "Simulator/Controllers/ScenarioRunner.h"
#include "Simulator/Controllers/Simulator.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Dravin;
using namespace std::chrono_literals;
using Architecture::Logger::LogEventLevel;

// The median update without dumps, for the ratio; 0 until measured.
double dumpBenchMedianWithoutMs = 0;

const Simulator::Controllers::Scenario& dumpBenchScenario() {
    static const auto scenario = Simulator::Controllers::Scenario::Parse(nlohmann::json::parse(R"({"controllers": [
        {"model": "RowanPro", "productId": 4353}]})"));
    return scenario;
}

// Waits until the runner has plugged its controller in.
std::shared_ptr<Platform::Accessory::D4XDevice> dumpBenchPlugged(
    const Simulator::Controllers::SimulatedController& controller) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
        if (auto device = controller.Device()) return device;
        std::this_thread::sleep_for(1ms);
    }
    return nullptr;
}

void SimulatorDumpUpdate(benchmark::State& state) {
    if (!Bench::BuildTreeIsInstallFolder) {
        state.SkipWithError("the install folder could not be set");
        return;
    }
    const bool withDump = state.range(0) != 0;
    const auto log = Bench::UpdateLog();
    Simulator::Controllers::Simulator simulator(Simulator::Controllers::Delivery::Threads);
    Testing::TempFolder folder;

    std::vector<double> updatesMs;
    for (auto _ : state) {
        Simulator::Controllers::ScenarioRunner runner(simulator, dumpBenchScenario(),
                                                      withDump ? std::optional(folder.Path()) : std::nullopt);
        const auto& controller = runner.Controllers().at(0);
        const auto device = dumpBenchPlugged(*controller);
        if (!device) {
            state.SkipWithError("the runner did not plug its controller in");
            break;
        }
        const auto logBefore = log->Events().size();
        const auto run = Bench::UpdateWiredRowanPro(*controller);
        state.SetIterationTime(std::chrono::duration<double>(run.Took).count());
        if (!run.Updated) {
            const auto why = "the update failed; the log says: " +
                             Bench::LoggedSince(logBefore, LogEventLevel::Warning).substr(0, 4000);
            state.SkipWithError(why.c_str());
            break;
        }
        updatesMs.push_back(std::chrono::duration<double, std::milli>(run.Took).count());

        const auto back = Bench::WaitForReturn(*controller, device->InstanceId(), 10s);
        if (!back || controller->InBootMode() ||
            controller->Firmware()->FlashedVersion() != Bench::WiredRowanProFlashedVersion) {
            state.SkipWithError("the controller did not come back in application mode with the package's version");
            break;
        }
        simulator.Unplug(controller);
    }
    if (updatesMs.empty()) return;

    const auto median = Bench::Percentile(updatesMs, 0.5);
    state.counters["update_median_ms"] = median;
    if (!withDump) {
        dumpBenchMedianWithoutMs = median;
    } else if (dumpBenchMedianWithoutMs > 0) {
        state.counters["ratio_to_no_dump"] = median / dumpBenchMedianWithoutMs;
    }
}
BENCHMARK(SimulatorDumpUpdate)
    ->ArgName("dump")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
