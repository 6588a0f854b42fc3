// A wired RowanPro's whole firmware update on the real clock: the firmware-update service and
// its library host driving the real library, the threaded simulator's accessory stand-in and
// the controller's simulated boot code, which answers at once.
//
// Timed per update: FirmwareUpdateService::Update with the catalogue's triple-layout package
// for a wired RowanPro, from the call to its answer: the package read and loaded, the upgrade,
// the library's reset of the controller and its removal. Every update is of a fresh controller
// (blank flash); it must come back after its reset in application mode with the package's
// version. The library's reset of the controller (its wait for the reset frame's
// acknowledgement, then a fixed pause) is part of that time and also shown apart.
//
// Per link frame: the round trip from the library's write of a frame to the next frame from the
// controller reaching the library (QB_handleGipData): the host's framing, the stand-in, the
// controller's thread, the boot code and its answer's way back to the host. The library is the
// linked one behind a table that only notes the times. A write that another write follows
// before any answer has no round trip of its own; such writes are counted.
//
// Counters: median, p90, p99 and worst round trip, frames written and answered per update, writes
// without an answer, frames the controller sent that never reached the library, time in the
// library's reset of the controller, loads per update (2 after a key mismatch), library
// progress reports, the log's warnings and errors.

#include "Core/Dfu/FirmwareUpgrade_Gip.h"
#include "Core/Dfu/QuorbelLibrary.h"
#include "FirmwareUpdateRun.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/Simulator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace Dravin;
using namespace std::chrono_literals;
using Architecture::Logger::LogEventLevel;
using Clock = std::chrono::steady_clock;

// The library copies the text at once.
void fwBenchFail(benchmark::State& state, const std::string& why) { state.SkipWithError(why.c_str()); }

// What the link's frames did, both ways. Writes come from the upgrade's thread, answers from
// the stand-in's event thread.
struct FwBenchFrames {
    // When the last write without an answer yet was made (steady-clock ticks), else 0.
    std::atomic<Clock::rep> pendingSince{0};
    std::atomic<std::uint64_t> written{0};
    std::atomic<std::uint64_t> answered{0};
    std::atomic<std::uint64_t> overtaken{0};
    std::atomic<std::uint64_t> loads{0};
    std::atomic<std::uint64_t> progressReports{0};
    // Time in the library's reset of the controller, in steady-clock ticks.
    std::atomic<Clock::rep> inReset{0};
    std::mutex mutex;
    std::vector<double> roundTripsUs;

    void Clear() {
        pendingSince = 0;
        written = answered = overtaken = loads = progressReports = 0;
        inReset = 0;
        std::lock_guard lock(mutex);
        roundTripsUs.clear();
    }
};
FwBenchFrames fwBenchFrames;

// The host's callbacks, as it registered them.
GIP_WRITE_FUNC fwBenchHostWrite = nullptr;
UpgradeCallbackFunc fwBenchHostProgress = nullptr;

int fwBenchWrite(std::uintptr_t handle, const std::uint8_t* frame, std::uint32_t length) {
    fwBenchFrames.written.fetch_add(1, std::memory_order_relaxed);
    if (fwBenchFrames.pendingSince.exchange(Clock::now().time_since_epoch().count()) != 0) {
        fwBenchFrames.overtaken.fetch_add(1, std::memory_order_relaxed);
    }
    return fwBenchHostWrite(handle, frame, length);
}

int fwBenchHandle(const std::uint8_t* data, std::uint32_t length) {
    const auto now = Clock::now();
    fwBenchFrames.answered.fetch_add(1, std::memory_order_relaxed);
    if (const auto since = fwBenchFrames.pendingSince.exchange(0); since != 0) {
        const auto took = now - Clock::time_point(Clock::duration(since));
        std::lock_guard lock(fwBenchFrames.mutex);
        fwBenchFrames.roundTripsUs.push_back(std::chrono::duration<double, std::micro>(took).count());
    }
    return Dfu::QuorbelLibrary::Linked().QB_handleGipData(data, length);
}

int fwBenchRegister(GIP_OPEN_FUNC open, GIP_CLOSE_FUNC close, GIP_WRITE_FUNC write) {
    fwBenchHostWrite = write;
    return Dfu::QuorbelLibrary::Linked().QB_registerGipOperations(open, close, fwBenchWrite);
}

int fwBenchLoad(const std::uint8_t* data, std::uint32_t length) {
    fwBenchFrames.loads.fetch_add(1, std::memory_order_relaxed);
    return Dfu::QuorbelLibrary::Linked().QB_loadFirmwareData(data, length);
}

void fwBenchProgress(int code, int percent, const char* text) {
    fwBenchFrames.progressReports.fetch_add(1, std::memory_order_relaxed);
    fwBenchHostProgress(code, percent, text);
}

int fwBenchUpgrade(QB_DEVICE_HANDLE handle, UpgradeCallbackFunc callback) {
    fwBenchHostProgress = callback;
    return Dfu::QuorbelLibrary::Linked().QB_upgradeDeviceByHandle(handle, fwBenchProgress);
}

int fwBenchReset(QB_DEVICE_HANDLE handle) {
    const auto start = Clock::now();
    const int result = Dfu::QuorbelLibrary::Linked().QB_resetDevice(handle);
    fwBenchFrames.inReset.fetch_add((Clock::now() - start).count(), std::memory_order_relaxed);
    return result;
}

const Dfu::QuorbelLibrary& fwBenchLibrary() {
    static const Dfu::QuorbelLibrary library = [] {
        auto timed = Dfu::QuorbelLibrary::Linked();
        timed.QB_registerGipOperations = fwBenchRegister;
        timed.QB_handleGipData = fwBenchHandle;
        timed.QB_loadFirmwareData = fwBenchLoad;
        timed.QB_upgradeDeviceByHandle = fwBenchUpgrade;
        timed.QB_resetDevice = fwBenchReset;
        return timed;
    }();
    return library;
}

void FirmwareUpdateHost(benchmark::State& state) {
    if (!Bench::BuildTreeIsInstallFolder) {
        state.SkipWithError("the install folder could not be set");
        return;
    }
    const auto log = Bench::UpdateLog();
    const auto logFrom = log->Events().size();
    fwBenchFrames.Clear();
    Dfu::FirmwareUpgrade_Gip::SetLibrary(&fwBenchLibrary());
    Simulator::Controllers::Simulator simulator(Simulator::Controllers::Delivery::Threads);

    std::vector<double> updatesMs;
    std::uint64_t controllerSent = 0;
    for (auto _ : state) {
        const auto controller = simulator.AddController(Simulator::Controllers::FindControllerModel("RowanPro"));
        simulator.Plug(controller);
        const auto device = controller->Device();
        const auto instanceId = device->InstanceId();
        const auto logBefore = log->Events().size();
        const auto run = Bench::UpdateWiredRowanPro(*controller);
        // The reset's frames may go unanswered: no round trip into the next update.
        fwBenchFrames.pendingSince = 0;
        state.SetIterationTime(std::chrono::duration<double>(run.Took).count());
        if (!run.Updated) {
            fwBenchFail(state, "the update failed; the log says: " +
                                   Bench::LoggedSince(logBefore, LogEventLevel::Warning).substr(0, 4000));
            break;
        }
        updatesMs.push_back(std::chrono::duration<double, std::milli>(run.Took).count());

        const auto back = Bench::WaitForReturn(*controller, instanceId, 10s);
        const auto version = controller->Firmware()->FlashedVersion();
        if (!back || controller->InBootMode() || version != Bench::WiredRowanProFlashedVersion) {
            fwBenchFail(state, "the controller did not come back in application mode with version " +
                                   std::string(Bench::WiredRowanProFlashedVersion) +
                                   " (flash: " + version.value_or("none") + ", back: " + (back ? "yes" : "no") + ")");
            break;
        }
        const auto stats = controller->Firmware()->Boot().linkStats();
        controllerSent += static_cast<std::uint64_t>(stats.acksSent + stats.replyFramesSent);
        simulator.Unplug(controller);
    }
    Dfu::FirmwareUpgrade_Gip::SetLibrary(nullptr);
    if (updatesMs.empty()) return;

    const auto updates = static_cast<double>(updatesMs.size());
    std::vector<double> roundTrips;
    {
        std::lock_guard lock(fwBenchFrames.mutex);
        roundTrips = fwBenchFrames.roundTripsUs;
    }
    state.counters["rt_median_ms"] = Bench::Percentile(roundTrips, 0.5) / 1000;
    state.counters["rt_p90_ms"] = Bench::Percentile(roundTrips, 0.9) / 1000;
    state.counters["rt_p99_ms"] = Bench::Percentile(roundTrips, 0.99) / 1000;
    state.counters["rt_max_ms"] = Bench::Percentile(roundTrips, 1.0) / 1000;
    state.counters["update_median_ms"] = Bench::Percentile(updatesMs, 0.5);
    state.counters["reset_ms"] =
        std::chrono::duration<double, std::milli>(Clock::duration(fwBenchFrames.inReset.load())).count() / updates;
    state.counters["frames_written"] = static_cast<double>(fwBenchFrames.written) / updates;
    state.counters["frames_answered"] = static_cast<double>(fwBenchFrames.answered) / updates;
    state.counters["round_trips"] = static_cast<double>(roundTrips.size()) / updates;
    // Frames the boot code sent that never reached the library.
    state.counters["answers_lost"] =
        (static_cast<double>(controllerSent) - static_cast<double>(fwBenchFrames.answered)) / updates;
    state.counters["overtaken_writes"] = static_cast<double>(fwBenchFrames.overtaken) / updates;
    state.counters["loads"] = static_cast<double>(fwBenchFrames.loads) / updates;
    state.counters["progress_reports"] = static_cast<double>(fwBenchFrames.progressReports) / updates;
    std::size_t warnings = 0;
    std::size_t errors = 0;
    Bench::LoggedSince(logFrom, LogEventLevel::Warning, &warnings);
    const auto errorLines = Bench::LoggedSince(logFrom, LogEventLevel::Error, &errors);
    state.counters["warnings"] = static_cast<double>(warnings - errors);
    state.counters["errors"] = static_cast<double>(errors);
    if (!errorLines.empty()) state.SetLabel("errors: " + errorLines.substr(0, 2000));
}
BENCHMARK(FirmwareUpdateHost)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
