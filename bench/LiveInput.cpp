// Live input end to end: simulated controllers on their own threads, the real hub with its
// discovery, proxies and parsers, the host page and headless Chromium through the browser
// stand-in, and a page that records when each "GamepadStateChanged" call ran.
//
// LiveInputPaced: four controllers at 1000 reports a second for 10 s; reports a second
// reaching the page, reports lost, report times missed, the latency from the simulator's
// hand-over to the page's function running (median, p90, p99 against its ceiling of 20 ms),
// the host process's CPU time (all its threads, the simulated controllers' included) per
// report handed over, the simulated controllers' own share of it and the program's (the
// rest), the UI thread's and the DevTools pipe thread's share of the program's, the
// process's context switches per report, and its resident memory from the run's second
// second to its end.
// Beside it, for as long, a raw DevTools client (RawDevToolsClient.h) with a browser of its
// own delivers the same script texts at the rate the page took them and with the host's
// window: its CPU time per call, and the program's per report against 1.3 times that.
// LiveInputEveryModel: one controller of each model, the Maple's at old firmware sending
// 32-byte reports, at 1000 reports a second each for 10 s; the same figures as
// LiveInputPaced, each second's calls unanswered by the page and latency p99, and the
// worst of those seconds, which stay flat while no backlog grows.
// LiveInputSlowPage: as LiveInputPaced for 20 s, behind a page that takes 0.5 ms for each
// report, so about half the report times are missed at the controllers; nothing taken may
// be lost, p99 at most 25 ms, resident memory flat.
// LiveInputUnpacedFour: four controllers as fast as the host takes their reports for 10 s
// to a page that keeps up; reports a second (at least 4000) and their latency (p99 at most
// 20 ms).
// LiveInputUnpaced: eight controllers as fast as the host takes their reports for 30 s;
// reports a second, the most calls the page had unanswered at once, and the process's
// resident memory before, during and after.
// Each figure with a target is printed beside it (_ceiling or _floor) with their _ratio.

#include "RawDevToolsClient.h"
#include "TargetFigures.h"
#include "ThreadCosts.h"

#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/StructuredLogger.h"
#include "Core/Devices/Input/GamepadStateParseService.h"
#include "Core/Services/AppService.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Platform/Accessory/D4XDeviceAddedEvent.h"
#include "Platform/AppModel/CoreApplication.h"
#include "Platform/Browser/ChromiumWebView2.h"
#include "Platform/Browser/CoreWebView2Environment.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/ControllerState.h"
#include "Simulator/Controllers/Simulator.h"
#include "Views/Entrance.h"
#include "Views/EntranceScriptText.h"
#include "fixtures/MemorySink.h"
#include "fixtures/TempFolder.h"
#include "fixtures/UiThread.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Dravin;
using namespace std::chrono_literals;
using nlohmann::json;
using Platform::Accessory::D4XDevice;
using Simulator::Controllers::Delivery;
using Simulator::Controllers::SimulatedController;
using Testing::UiThread;

const Testing::LocalDataFolder localFolder;

// Old firmware's input reports are this long, and never 60 bytes as the answers are.
constexpr std::size_t liveOldReportLength = 32;

// A controller to plug in: its model, and whether its firmware is old (its digits set
// before it is plugged) and so sends 32-byte reports.
struct LiveController {
    std::string model;
    bool oldFirmware = false;
};

std::vector<LiveController> liveRowanPros(int count) { return std::vector<LiveController>(count, {"RowanPro"}); }

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

// The host's calls for one controller's reports as the simulator sends them (its left
// stick sweeping to and fro), written by the host page's own writer: what the raw client
// delivers.
std::vector<std::string> liveInputTexts() {
    std::vector<std::string> texts;
    Services::GamepadStateParseService parser;
    Models::BaseControllerState last;
    parser.KeyStateChanged.Add(
        [&](const Models::BaseControllerState& oldState, const Models::BaseControllerState& newState) {
            texts.push_back(Views::EntranceScriptText::Build("sendFromBackend", "GamepadStateChanged",
                                                             Models::KeyStateArgs("1", oldState, newState)));
            last = newState;
        });
    for (int frame = 0; frame < 64; ++frame) {
        const int swing = frame < 32 ? frame : 63 - frame;
        std::vector<std::uint8_t> report(D4XDevice::MessageLength, 0);
        report[0] = 0xE0;
        for (const std::size_t stick : {1u, 2u, 3u, 4u, 47u, 48u, 49u, 50u}) report[stick] = 128;
        report[1] = report[47] = static_cast<std::uint8_t>(64 + swing * 4);
        report[29] = 100;
        parser.Update(last, report);
    }
    return texts;
}

// The raw client's browser for the run, with a page whose entry function counts and
// records as the live-input page's does.
RawDevToolsClient& rawLiveClient() {
    static const Testing::TempFolder profile;
    static const auto client = [] {
        auto created = std::make_unique<RawDevToolsClient>(profile.Path() / "RawProfile");
        created->Run(R"(window.vueApp = {
            counts: 0, times: [],
            sendFromBackend(action, payload) {
                this.counts++;
                this.times.push(performance.timeOrigin + performance.now());
                if (this.times.length > 100000) this.times = [];
            }
        }; true)");
        return created;
    }();
    return *client;
}

// This thread's CPU time, in nanoseconds.
std::int64_t threadCpuNs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The simulated controllers stand in for the hardware: their threads' CPU time is theirs but
// for the host's handling of the messages they hand over, which runs on those threads between
// the first handler of a device's messages (the benchmark's own) and the last (added once the
// host has added its own).
class HandOverClock {
public:
    void Started() { startedNs_ = threadCpuNs(); }
    void Ended() {
        if (startedNs_ >= 0) hostNs_.fetch_add(threadCpuNs() - startedNs_, std::memory_order_relaxed);
        startedNs_ = -1;
    }
    // The host's CPU time on the controllers' threads, in seconds.
    double HostSeconds() const { return static_cast<double>(hostNs_.load(std::memory_order_relaxed)) / 1e9; }

private:
    static thread_local std::int64_t startedNs_;
    std::atomic<std::int64_t> hostNs_{0};
};
thread_local std::int64_t HandOverClock::startedNs_ = -1;

// The CPU time of the simulated controllers' threads, in seconds.
double simulatorThreadsCpuSeconds(const std::vector<clockid_t>& clocks) {
    double total = 0;
    for (const auto clock : clocks) total += ClockSeconds(clock);
    return total;
}

// The input reports one controller's device handed to the host: their count, and their
// wall-clock times while they are kept.
struct Feed {
    std::mutex mutex;
    std::uint64_t count = 0;
    std::vector<double> times;
};

// One browser, hub and host page for the whole run. A handler of the accessory's arrivals,
// attached before discovery is, hears every input report before the host does.
class Rig {
public:
    static Rig& Instance() {
        static Rig rig;
        return rig;
    }

    ~Rig() {
        D4XDevice::D4XDeviceAdded().Remove(added_);
        if (control_) control_->CloseAsync().Get();
        ui_->Drain();
        hub_.reset();
        page_.reset();
        control_.reset();
        ui_.reset();
        Architecture::Logger::Log::CloseAndFlush();
    }

    std::atomic<bool> keepTimes{true};
    HandOverClock handOver;

    std::shared_ptr<Feed> FeedOf(std::uint32_t instanceId) {
        std::lock_guard lock(mutex_);
        return feeds_[instanceId];
    }

    json Evaluate(const std::string& script) {
        return json::parse(control_->CoreWebView2()->ExecuteScriptAsync(script).Get());
    }

    bool WaitForPage(const std::string& condition, std::chrono::milliseconds timeout = 60s) {
        return UiThread::WaitUntil([&] { return Evaluate(condition) == true; }, timeout);
    }

    std::uint64_t PageReports() {
        const auto counts = Evaluate("window.vueApp.counts");
        std::uint64_t total = 0;
        for (const auto& [id, count] : counts.items()) total += count.get<std::uint64_t>();
        return total;
    }

    const Views::EntranceLiveInputGate& Gate() const { return page_->LiveInput(); }
    clockid_t UiThreadClock() const { return uiClock_; }
    // The clock of the thread that serves the DevTools pipe.
    std::optional<clockid_t> PipeThreadClock() const { return pipeClock_; }
    std::string Log() const { return log_->Lines(); }
    std::size_t LogEvents() const { return log_->Events().size(); }

private:
    Rig() {
        using Architecture::Logger::StructuredLogger;
        Architecture::Logger::Log::SetLogger(std::make_shared<StructuredLogger>(
            StructuredLogger::Settings{.MinimumLevel = Architecture::Logger::LogEventLevel::Warning, .Sink = log_}));
        Platform::AppModel::CoreApplication::OverrideExit([](std::string_view, int) {});
        added_ = D4XDevice::D4XDeviceAdded().Add([this](const std::shared_ptr<D4XDevice>& device) {
            auto feed = std::make_shared<Feed>();
            {
                std::lock_guard lock(mutex_);
                feeds_[device->InstanceId()] = feed;
            }
            device->MessageBReceived.Add([this, feed](const std::shared_ptr<D4XDevice>&,
                                                      const std::vector<std::uint8_t>& message) {
                const bool report = (!message.empty() && message[0] == 0xE0) || message.size() == liveOldReportLength;
                if (report) {
                    const double at = keepTimes.load(std::memory_order_relaxed) ? nowMs() : 0;
                    std::lock_guard lock(feed->mutex);
                    ++feed->count;
                    if (at != 0) feed->times.push_back(at);
                }
                handOver.Started();
            });
        });

        ui_ = std::make_unique<UiThread>();
        Platform::Browser::CoreWebView2EnvironmentOptions options;
        options.Headless = true;
        auto environment =
            Platform::Browser::CoreWebView2Environment::CreateAsync({}, localFolder.Path() / "BrowserProfile", options)
                .Get();
        control_ = Platform::Browser::ChromiumWebView2::Create(ui_->Dispatcher(), environment);
        // The process's hub, which the device proxies report to.
        hub_ = Services::AppService::Instance().shared_from_this();
        page_ = ui_->Run([this] {
            Views::Entrance::Options pageOptions;
            pageOptions.WebView = control_;
            pageOptions.Hub = hub_;
            pageOptions.WebFolder = DRAVIN_LIVE_INPUT_PAGE;
            pageOptions.VirtualHostName = "dravin.localhost";
            pageOptions.RemoteWebUiAddress = "https://ui.dravin.example/";
            return Views::Entrance::Create(ui_->Dispatcher(), pageOptions);
        });
        // The first greeting's follow-up ends with "clearDevice", and discovery is on.
        const auto greeted = [&] {
            const auto core = control_->CoreWebView2();
            if (!core) return false;
            const auto shown = core->ExecuteScriptAsync("window.vueApp && window.vueApp.actions.clearDevice === 1");
            return json::parse(shown.Get()) == true;
        };
        if (!UiThread::WaitUntil(greeted, 60s)) {
            throw std::runtime_error("the live-input page did not greet: " + log_->Lines());
        }
        uiClock_ = ui_->Run([] { return CallingThreadClock(); });
        pipeClock_ = ThreadClockNamed("devtools-pipe");
    }

    std::shared_ptr<Testing::MemorySink> log_ = std::make_shared<Testing::MemorySink>();
    std::unique_ptr<UiThread> ui_;
    std::shared_ptr<Platform::Browser::ChromiumWebView2> control_;
    std::shared_ptr<Services::AppService> hub_;
    std::shared_ptr<Views::Entrance> page_;
    Architecture::Event::EventToken added_ = 0;
    clockid_t uiClock_{};
    std::optional<clockid_t> pipeClock_;
    std::mutex mutex_;
    std::map<std::uint32_t, std::shared_ptr<Feed>> feeds_;
};

// `count` controllers plugged in and known to the page, unplugged again at the end.
class Controllers {
public:
    Controllers(Rig& rig, std::vector<LiveController> setups)
        : rig_(rig), simulator_(Delivery::Threads), setups_(std::move(setups)) {
        const auto before = rig.Evaluate("window.vueApp.actions.setDevice || 0").get<std::size_t>();
        for (const auto& setup : setups_) {
            auto controller = simulator_.AddController(Simulator::Controllers::FindControllerModel(setup.model));
            // 1.5.4, below the Maple's minimum.
            if (setup.oldFirmware)
                controller->Update(
                    [](Simulator::Controllers::ControllerState& state) { state.FirmwareDigits = "0154"; });
            simulator_.Plug(controller);
            controllers_.push_back(controller);
        }
        if (!rig.WaitForPage("(window.vueApp.actions.setDevice || 0) >= " + std::to_string(before + setups_.size()))) {
            throw std::runtime_error("the page was not told of every controller: " + rig.Log());
        }
        for (const auto& controller : controllers_) {
            const auto device = controller->Device();
            const auto token = device->MessageBReceived.Add(
                [&rig](const std::shared_ptr<D4XDevice>&, const std::vector<std::uint8_t>&) { rig.handOver.Ended(); });
            lastHandlers_.emplace_back(device, token);
        }
        simulatorClocks_ = ThreadClocksNamed("sim-controller");
        // The proxies' first reads settle before the reports start.
        std::this_thread::sleep_for(2s);
        rig.Evaluate("window.vueApp.take(), true");
    }

    ~Controllers() {
        for (const auto& [device, token] : lastHandlers_) device->MessageBReceived.Remove(token);
        for (const auto& controller : controllers_) simulator_.Unplug(controller);
        const auto removed = removedBefore_ + controllers_.size();
        rig_.WaitForPage("(window.vueApp.actions.removeDeviceById || 0) >= " + std::to_string(removed), 10s);
    }

    const std::vector<std::shared_ptr<SimulatedController>>& All() const { return controllers_; }
    // The CPU clocks of the simulator's threads.
    const std::vector<clockid_t>& SimulatorClocks() const { return simulatorClocks_; }

    void Start(std::chrono::nanoseconds period) {
        for (std::size_t at = 0; at < controllers_.size(); ++at) {
            controllers_[at]->StartInputReports(period, setups_[at].oldFirmware);
        }
    }

    std::vector<std::shared_ptr<Feed>> Feeds() const {
        std::vector<std::shared_ptr<Feed>> feeds;
        for (const auto& controller : controllers_) feeds.push_back(rig_.FeedOf(controller->Device()->InstanceId()));
        return feeds;
    }

    static std::uint64_t Handed(const std::vector<std::shared_ptr<Feed>>& feeds) {
        std::uint64_t total = 0;
        for (const auto& feed : feeds) {
            std::lock_guard lock(feed->mutex);
            total += feed->count;
        }
        return total;
    }

    // Stops the reports and waits until the page has run every call it was handed.
    void StopAndDrain(const std::vector<std::shared_ptr<Feed>>& feeds) {
        for (const auto& controller : controllers_) controller->StopInputReports();
        std::uint64_t handed = Handed(feeds);
        UiThread::WaitUntil([&] { return rig_.PageReports() >= handed && rig_.Gate().Unanswered() == 0; }, 60s);
    }

private:
    Rig& rig_;
    Simulator::Controllers::Simulator simulator_;
    std::vector<LiveController> setups_;
    std::vector<std::shared_ptr<SimulatedController>> controllers_;
    std::vector<std::pair<std::shared_ptr<D4XDevice>, Architecture::Event::EventToken>> lastHandlers_;
    std::vector<clockid_t> simulatorClocks_;
    std::size_t removedBefore_ = rig_.Evaluate("window.vueApp.actions.removeDeviceById || 0").get<std::size_t>();
};

// What the page ran of the reports the controllers handed over: the counts, and each
// report's latency from its hand-over to the page's function running, also by the second
// of the run it was handed over in.
struct PageRecord {
    std::uint64_t handed = 0;
    std::uint64_t received = 0;
    std::uint64_t missed = 0;
    std::vector<double> latencies;
    std::vector<std::vector<double>> latenciesBySecond;
};

PageRecord takePageRecord(Rig& rig, const Controllers& controllers, const std::vector<std::shared_ptr<Feed>>& feeds,
                          double startMs, int seconds) {
    const auto page = rig.Evaluate("window.vueApp.take()");
    PageRecord record;
    record.latenciesBySecond.resize(static_cast<std::size_t>(seconds));
    for (std::size_t i = 0; i < feeds.size(); ++i) {
        const auto id = std::to_string(controllers.All()[i]->Device()->InstanceId());
        const auto ran = page["times"].value(id, json::array());
        std::lock_guard lock(feeds[i]->mutex);
        record.handed += feeds[i]->count;
        record.received += ran.size();
        // Nothing is lost or reordered, so the n-th call the page ran is the n-th report.
        for (std::size_t n = 0; n < std::min(ran.size(), feeds[i]->times.size()); ++n) {
            const double latency = ran[n].get<double>() - feeds[i]->times[n];
            record.latencies.push_back(latency);
            const auto second = static_cast<int>((feeds[i]->times[n] - startMs) / 1000.0);
            record.latenciesBySecond[static_cast<std::size_t>(std::clamp(second, 0, seconds - 1))].push_back(latency);
        }
        record.missed += controllers.All()[i]->MissedInputReports();
    }
    return record;
}

void clearFeeds(const std::vector<std::shared_ptr<Feed>>& feeds, std::size_t keptTimes) {
    for (const auto& feed : feeds) {
        std::lock_guard lock(feed->mutex);
        feed->count = 0;
        feed->times.clear();
        // Grown before the run, so the process's own memory shows only the host's.
        feed->times.reserve(keptTimes);
    }
}

void latencyFigures(benchmark::State& state, const PageRecord& record, double p99CeilingMs) {
    state.counters["latency_median_ms"] = percentile(record.latencies, 0.5);
    state.counters["latency_p90_ms"] = percentile(record.latencies, 0.9);
    FigureWithCeiling(state, "latency_p99_ms", percentile(record.latencies, 0.99), p99CeilingMs);
    state.counters["latency_max_ms"] = percentile(record.latencies, 1.0);
}

// A run of paced controllers: `setups` at 1000 reports a second each for `seconds`, with a
// page that takes `pageWorkMs` for each report.
struct PacedRun {
    std::vector<LiveController> setups;
    int seconds = 10;
    double pageWorkMs = 0;
    double p99CeilingMs = 20;
    // Each second's calls unanswered by the page and latency p99 as well.
    bool bySecond = false;
    // The raw client's CPU time per call beside the host's per report.
    bool rawBeside = false;
};

// The host's CPU time per report may be at most this many times the raw client's per call.
constexpr double rawCpuCeiling = 1.3;

// The process's resident memory may grow by this much from the end of the run's second
// second to its end: the host keeps no backlog.
constexpr double residentGrowthCeilingMb = 2;

void livePaced(benchmark::State& state, const PacedRun& run) {
    const int seconds = run.seconds;
    auto& rig = Rig::Instance();
    rig.keepTimes = true;
    rig.Evaluate("window.vueApp.keepTimes = true");
    rig.Evaluate("window.vueApp.workMs = " + std::to_string(run.pageWorkMs));
    for (auto _ : state) {
        Controllers controllers(rig, run.setups);
        const auto feeds = controllers.Feeds();
        clearFeeds(feeds, static_cast<std::size_t>(seconds + 1) * 1000);
        const double startMs = nowMs();
        const double cpuAtStart = ProcessCpuSeconds();
        const double switchesAtStart = ContextSwitches(RUSAGE_SELF);
        const double uiCpuAtStart = ClockSeconds(rig.UiThreadClock());
        const auto pipeClock = rig.PipeThreadClock();
        const double pipeCpuAtStart = pipeClock ? ClockSeconds(*pipeClock) : 0;
        const double simulatorCpuAtStart = simulatorThreadsCpuSeconds(controllers.SimulatorClocks());
        const double handOverAtStart = rig.handOver.HostSeconds();
        const auto start = std::chrono::steady_clock::now();
        controllers.Start(1ms);
        std::vector<double> unanswered;
        std::vector<double> resident;
        for (int second = 1; second <= seconds; ++second) {
            std::this_thread::sleep_until(start + std::chrono::seconds(second));
            unanswered.push_back(static_cast<double>(rig.Gate().Unanswered()));
            resident.push_back(residentMegabytes());
        }
        const double ranFor = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        controllers.StopAndDrain(feeds);
        const double cpu = ProcessCpuSeconds() - cpuAtStart;
        const double switches = ContextSwitches(RUSAGE_SELF) - switchesAtStart;
        const double uiCpu = ClockSeconds(rig.UiThreadClock()) - uiCpuAtStart;
        const double pipeCpu = pipeClock ? ClockSeconds(*pipeClock) - pipeCpuAtStart : 0;
        const double handOverCpu = rig.handOver.HostSeconds() - handOverAtStart;
        const double simulatorCpu =
            simulatorThreadsCpuSeconds(controllers.SimulatorClocks()) - simulatorCpuAtStart - handOverCpu;

        const auto record = takePageRecord(rig, controllers, feeds, startMs, seconds);
        const auto handed = record.handed;
        const auto received = record.received;
        const auto missed = record.missed;
        state.counters["reports_per_s"] = static_cast<double>(received) / ranFor;
        state.counters["handed_over"] = static_cast<double>(handed);
        state.counters["page_count"] = static_cast<double>(received);
        FigureWithCeiling(state, "lost", static_cast<double>(handed - std::min(handed, received)), 0);
        state.counters["missed_report_times"] = static_cast<double>(missed);
        const auto perReport = [&](double spent) {
            return 1e6 * spent / static_cast<double>(std::max<std::uint64_t>(1, handed));
        };
        state.counters["host_cpu_us_per_report"] = perReport(cpu);
        // Of it, the simulated controllers' own (on their threads, but for the host's handling
        // of what they hand over), and the program's: the rest.
        state.counters["simulator_cpu_us_per_report"] = perReport(simulatorCpu);
        state.counters["program_cpu_us_per_report"] = perReport(cpu - simulatorCpu);
        // Of the program's, its handling on the controllers' threads, the UI thread's and the
        // pipe thread's.
        state.counters["on_controller_threads_cpu_us_per_report"] = perReport(handOverCpu);
        state.counters["ui_cpu_us_per_report"] = perReport(uiCpu);
        state.counters["pipe_cpu_us_per_report"] = perReport(pipeCpu);
        state.counters["switches_per_report"] = switches / static_cast<double>(std::max<std::uint64_t>(1, handed));
        state.counters["missed_pct"] =
            100.0 * static_cast<double>(missed) / static_cast<double>(std::max<std::uint64_t>(1, handed + missed));
        latencyFigures(state, record, run.p99CeilingMs);
        state.counters["most_unanswered"] = *std::ranges::max_element(unanswered);
        state.counters["rss_at_2s_mb"] = resident[1];
        state.counters["rss_at_end_mb"] = resident.back();
        FigureWithCeiling(state, "rss_growth_mb", resident.back() - resident[1], residentGrowthCeilingMb);
        if (run.bySecond) {
            double worstP99 = 0;
            for (int second = 0; second < seconds; ++second) {
                const auto p99 = percentile(record.latenciesBySecond[static_cast<std::size_t>(second)], 0.99);
                worstP99 = std::max(worstP99, p99);
                const auto at = std::to_string(second + 1);
                state.counters["s" + at + "_p99_ms"] = p99;
                state.counters["s" + at + "_unanswered"] = unanswered[static_cast<std::size_t>(second)];
            }
            state.counters["worst_second_p99_ms"] = worstP99;
        }
        if (run.rawBeside && received > 0) {
            static const auto texts = liveInputTexts();
            auto& raw = rawLiveClient();
            const auto interval =
                std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 * ranFor / static_cast<double>(received)));
            const double rawCpuAtStart = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
            const double rawSwitchesAtStart = ContextSwitches(RUSAGE_THREAD);
            const auto sent =
                raw.EvaluatePaced(texts, std::chrono::seconds(seconds), Views::EntranceLiveInputGate::Limit, interval);
            const double rawCpu = 1e6 * (ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - rawCpuAtStart) /
                                  static_cast<double>(std::max<std::size_t>(1, sent));
            const double hostCpu = state.counters["host_cpu_us_per_report"];
            const double programCpu = state.counters["program_cpu_us_per_report"];
            state.counters["raw_calls_per_s"] = static_cast<double>(sent) / static_cast<double>(seconds);
            state.counters["raw_cpu_us_per_call"] = rawCpu;
            state.counters["raw_switches_per_call"] = (ContextSwitches(RUSAGE_THREAD) - rawSwitchesAtStart) /
                                                      static_cast<double>(std::max<std::size_t>(1, sent));
            state.counters["host_cpu_to_raw"] = hostCpu / rawCpu;
            FigureWithCeiling(state, "program_cpu_to_raw", programCpu / rawCpu, rawCpuCeiling);
        }
        if (received < handed) state.SetLabel("reports lost; the log says: " + rig.Log().substr(0, 4000));
    }
    rig.Evaluate("window.vueApp.workMs = 0");
}

void LiveInputPaced(benchmark::State& state) { livePaced(state, {.setups = liveRowanPros(4), .rawBeside = true}); }
BENCHMARK(LiveInputPaced)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void LiveInputEveryModel(benchmark::State& state) {
    const std::vector<LiveController> setups{{"RowanPro"}, {"CedarPro"},  {"BirchProAir"},   {"Maple", true},
                                             {"Birch"},    {"RowanLite"}, {"RowanLitePlus"}, {"BirchPro"}};
    livePaced(state, {.setups = setups, .bySecond = true});
}
BENCHMARK(LiveInputEveryModel)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Four controllers behind a page that takes 0.5 ms for each report, half of what they send:
// every report taken still reaches the page, fresh, and nothing piles up.
void LiveInputSlowPage(benchmark::State& state) {
    livePaced(state, {.setups = liveRowanPros(4), .seconds = 20, .pageWorkMs = 0.5, .p99CeilingMs = 25});
}
BENCHMARK(LiveInputSlowPage)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Four controllers as fast as the host takes their reports, to a page that keeps up: how many
// a second reach it, and how late.
void LiveInputUnpacedFour(benchmark::State& state) {
    constexpr int seconds = 10;
    auto& rig = Rig::Instance();
    rig.keepTimes = true;
    rig.Evaluate("window.vueApp.keepTimes = true");
    for (auto _ : state) {
        Controllers controllers(rig, liveRowanPros(4));
        const auto feeds = controllers.Feeds();
        clearFeeds(feeds, static_cast<std::size_t>(seconds) * 20000);
        const double startMs = nowMs();
        const auto start = std::chrono::steady_clock::now();
        for (const auto& controller : controllers.All()) controller->StartUnpacedInputReports();
        std::this_thread::sleep_until(start + std::chrono::seconds(seconds));
        const auto handedInTime = Controllers::Handed(feeds);
        const double ranFor = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        controllers.StopAndDrain(feeds);
        const auto record = takePageRecord(rig, controllers, feeds, startMs, seconds);
        FigureWithFloor(state, "reports_per_s", static_cast<double>(handedInTime) / ranFor, 4000);
        FigureWithCeiling(state, "lost", static_cast<double>(record.handed - std::min(record.handed, record.received)),
                          0);
        latencyFigures(state, record, 20);
        state.counters["peak_unanswered"] = static_cast<double>(rig.Gate().PeakUnanswered());
    }
}
BENCHMARK(LiveInputUnpacedFour)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void LiveInputUnpaced(benchmark::State& state) {
    auto& rig = Rig::Instance();
    rig.keepTimes = false;
    rig.Evaluate("window.vueApp.keepTimes = false");
    for (auto _ : state) {
        Controllers controllers(rig, liveRowanPros(8));
        const auto feeds = controllers.Feeds();
        const auto handedBefore = Controllers::Handed(feeds);
        const double residentBefore = residentMegabytes();
        const auto start = std::chrono::steady_clock::now();
        for (const auto& controller : controllers.All()) controller->StartUnpacedInputReports();
        std::vector<double> resident;
        for (int third = 0; third < 3; ++third) {
            std::this_thread::sleep_for(10s);
            resident.push_back(residentMegabytes());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto handedInTime = Controllers::Handed(feeds) - handedBefore;
        controllers.StopAndDrain(feeds);
        const auto handed = Controllers::Handed(feeds) - handedBefore;
        const auto received = rig.PageReports();
        state.counters["reports_per_s"] = static_cast<double>(handedInTime) / seconds;
        state.counters["lost"] = static_cast<double>(handed - std::min(handed, received));
        state.counters["peak_unanswered"] = static_cast<double>(rig.Gate().PeakUnanswered());
        state.counters["rss_before_mb"] = residentBefore;
        state.counters["rss_10s_mb"] = resident[0];
        state.counters["rss_20s_mb"] = resident[1];
        state.counters["rss_30s_mb"] = resident[2];
        state.counters["rss_after_drain_mb"] = residentMegabytes();
        // Kept in memory: warnings by the report would grow the process by themselves.
        state.counters["log_events"] = static_cast<double>(rig.LogEvents());
        rig.Evaluate("window.vueApp.take(), true");
    }
}
BENCHMARK(LiveInputUnpaced)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
