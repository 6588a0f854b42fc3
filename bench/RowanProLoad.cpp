// The controllers' profiles on the real timing road: the process hub with its discovery and
// command queue on the real clock, the host page over a recording browser, and simulated
// controllers on their own threads answering at once.
//
// The controllers leave the factory with the shipped images, as the program's do.
//
// RowanProLoad: from the controller's arrival to EType::ProfileLoaded, through its 57 queued
// start-up messages (0x09, the 55 profile reads, 0x0B) at the queue's 4 ms tick; the median,
// p90 and worst, the median in ticks per queued message, and the reads the controller got.
// RowanProSave: from a "saveProfile" request with one field changed to the controller's
// answer to its write packet reaching the host; the median, p90 and worst, and the write
// packets each save sent. With idle_queue:1 each save finds the queue empty, at some phase
// of its tick; with idle_queue:0 each follows the last one's answer at once, when that
// write still heads the queue for a tick.
// ModelsLoad: one controller of each model named, plugged in together, from their arrival to
// the last one's EType::ProfileLoaded; the median, p90 and worst, each model's own median,
// and the messages each controller got per load, its heartbeats left out.
// ModelsLiveInput: the same controllers loaded, the Maple's at old firmware sending 32-byte
// reports, then at 1000 input reports a second each for 10 s, against a browser that answers every call at once: the
// host side alone. The "GamepadStateChanged" calls handed to the browser a second, report times missed, the most
// live-input calls unanswered at once, and how long a task posted to the UI thread every 5 ms waited to run (median,
// p99, worst), as each call does before it goes out.

#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/StructuredLogger.h"
#include "Core/Profile/CommandQueue.h"
#include "Core/Services/AppService.h"
#include "Core/Services/DeviceService.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/ControllerState.h"
#include "Simulator/Controllers/FactoryImages.h"
#include "Simulator/Controllers/Simulator.h"
#include "Views/Entrance.h"
#include "fixtures/MemorySink.h"
#include "fixtures/RecordingBrowser.h"
#include "fixtures/TempFolder.h"
#include "fixtures/UiThread.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace Dravin;
using namespace std::chrono_literals;
using Architecture::Event::EType;
using Architecture::Event::EventBus;
using Architecture::Logger::LogEventLevel;
using Clock = std::chrono::steady_clock;
using nlohmann::ordered_json;
using Simulator::Controllers::Delivery;
using Simulator::Controllers::SimulatedController;
using Testing::UiThread;

// The hub keeps its settings in the local folder: a temporary one, set before main.
const Testing::LocalDataFolder rowanBenchLocalFolder;

constexpr std::size_t rowanBenchQueuedStartupMessages = 57;

double rowanBenchMs(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

double rowanBenchPercentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

// The library copies the text at once.
void rowanBenchFail(benchmark::State& state, const std::string& why) { state.SkipWithError(why.c_str()); }

void rowanBenchFigures(benchmark::State& state, const std::vector<double>& samples) {
    state.counters["median_ms"] = rowanBenchPercentile(samples, 0.5);
    state.counters["p90_ms"] = rowanBenchPercentile(samples, 0.9);
    state.counters["max_ms"] = rowanBenchPercentile(samples, 1.0);
}

// What the program holds for its whole run, made once and kept to the end as the program
// keeps it: the simulator, the UI thread, the host page over its recording browser, greeted
// so discovery runs, the window focused, and a log in memory. It hears every
// EType::ProfileLoaded.
class RowanBenchProcess {
public:
    static RowanBenchProcess& Instance() {
        static RowanBenchProcess* process = new RowanBenchProcess();
        return *process;
    }

    // A new controller of `model`, plugged in, with `firmwareDigits` when given.
    std::shared_ptr<SimulatedController> Plug(std::string_view model = "RowanPro",
                                              std::optional<std::string> firmwareDigits = std::nullopt) {
        auto controller = simulator_.AddController(Simulator::Controllers::FindControllerModel(model));
        if (firmwareDigits) {
            controller->Update(
                [&](Simulator::Controllers::ControllerState& state) { state.FirmwareDigits = *firmwareDigits; });
        }
        simulator_.Plug(controller);
        return controller;
    }

    // Unplugs the controller and waits until its proxy is gone.
    void Unplug(const std::shared_ptr<SimulatedController>& controller) {
        const auto id = controller->Device()->InstanceId();
        simulator_.Unplug(controller);
        const bool gone = UiThread::WaitUntil([&] { return Proxies().Find(id) == nullptr; }, 10s);
        if (!gone) throw std::runtime_error("the proxy of controller " + std::to_string(id) + " outlived its unplug");
    }

    // When the profiles of controller `instanceId` were announced loaded after `since`, and
    // the payload; null when that did not happen within `timeout`.
    std::optional<std::pair<Clock::time_point, ordered_json>> WaitLoaded(std::uint32_t instanceId,
                                                                         Clock::time_point since,
                                                                         std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        const auto id = std::to_string(instanceId);
        const auto announced = [&] {
            const auto found = loaded_.find(id);
            return found != loaded_.end() && found->second.first >= since;
        };
        if (!changed_.wait_for(lock, timeout, announced)) return std::nullopt;
        return loaded_[id];
    }

    // A page message through the bridge, on the UI thread, waited for.
    void Deliver(const std::string& json) {
        ui_.Run([json] { return EventBus::NotifyAsync(EType::WebMessageReceived, json); }).Get();
    }

    static Services::DeviceProxyMap& Proxies() {
        return Services::AppService::Instance().DeviceService()->DeviceProxies();
    }

    // How long a task posted to the UI thread, where the page's calls go out, waited to run.
    Clock::duration UiDelay() {
        const auto posted = Clock::now();
        return ui_.Run([] { return Clock::now(); }) - posted;
    }

    std::shared_ptr<Testing::RecordingBrowserCore> BrowserCore() const { return browser_->Core(); }
    const Views::EntranceLiveInputGate& LiveInput() const { return page_->LiveInput(); }
    std::size_t LogEvents() const { return log_->Events().size(); }

    // The events of `level` and above logged after the first `from`, as the log file
    // shows them.
    std::string Faults(std::size_t from = 0, LogEventLevel level = LogEventLevel::Warning) const {
        const auto events = log_->Events();
        std::string lines;
        for (std::size_t at = from; at < events.size(); ++at) {
            if (events[at].Level >= level) Architecture::Logger::LogLineFormatter::Format(events[at], lines);
        }
        return lines;
    }

    // How many events of exactly `level` were logged after the first `from`.
    std::size_t Logged(std::size_t from, LogEventLevel level) const {
        const auto events = log_->Events();
        const auto first = events.begin() + static_cast<std::ptrdiff_t>(std::min(from, events.size()));
        return static_cast<std::size_t>(
            std::count_if(first, events.end(), [&](const auto& logEvent) { return logEvent.Level == level; }));
    }

    // The warning and error counts since `from` as counters, and the errors as the label.
    void ReportLog(benchmark::State& state, std::size_t from) const {
        state.counters["warnings"] = static_cast<double>(Logged(from, LogEventLevel::Warning));
        state.counters["errors"] = static_cast<double>(Logged(from, LogEventLevel::Error));
        const auto errors = Faults(from, LogEventLevel::Error);
        if (!errors.empty()) state.SetLabel("errors: " + errors.substr(0, 2000));
    }

private:
    RowanBenchProcess() {
        using Architecture::Logger::StructuredLogger;
        Architecture::Logger::Log::SetLogger(std::make_shared<StructuredLogger>(
            StructuredLogger::Settings{.MinimumLevel = LogEventLevel::Debug, .Sink = log_}));
        EventBus::SubscribeNotification<Architecture::Event::Object>(
            EType::ProfileLoaded, [this](const Architecture::Event::Object& payload) {
                const auto at = Clock::now();
                auto json = payload.ToJson();
                const auto id = json.value("deviceId", "");
                {
                    std::lock_guard lock(mutex_);
                    loaded_[id] = {at, std::move(json)};
                }
                changed_.notify_all();
                return Architecture::Async::Task<>::CompletedTask();
            });

        auto heard = std::make_shared<std::promise<void>>();
        auto listening = heard->get_future();
        simulator_.WhenHostListens([heard] { heard->set_value(); });

        Views::Entrance::Options options;
        options.WebView = browser_;
        options.WebFolder = "/opt/dravin/Web";
        options.VirtualHostName = "dravin.localhost";
        options.RemoteWebUiAddress = "https://ui.dravin.example/app/";
        // Null hub: the page binds to the process's hub, whose services make the command
        // queue on the real clock.
        page_ = ui_.Run([&] { return Views::Entrance::Create(ui_.Dispatcher(), options); });
        const bool navigated = UiThread::WaitUntil([&] {
            return ui_.Run([&] {
                const auto core = browser_->Core();
                if (!core) return false;
                const auto calls = core->Calls();
                return !calls.empty() && calls.back().starts_with("Navigate ");
            });
        });
        if (!navigated) throw std::runtime_error("the host page did not navigate: " + Faults());
        // The first greeting starts discovery once it has cleared the page's devices.
        Deliver(R"({"action":"helloFromAnothorSide"})");
        const bool discovering = UiThread::WaitUntil(
            [&] {
                for (const auto& script : browser_->Core()->Scripts()) {
                    if (script.find("\"clearDevice\"") != std::string::npos) return true;
                }
                return false;
            },
            10s);
        if (!discovering) throw std::runtime_error("the host page's greeting did not start discovery: " + Faults());
        if (listening.wait_for(10s) != std::future_status::ready) {
            throw std::runtime_error("discovery never listened for controllers: " + Faults());
        }
        Services::AppService::Instance().AppFocused(true);
    }

    // Controllers on their own threads, answering at once, with the shipped factory images;
    // instance ids unique for the run.
    Simulator::Controllers::Simulator simulator_{Delivery::Threads,
                                                 Simulator::Controllers::FactoryImages::Load(DRAVIN_FACTORY_IMAGES)};
    UiThread ui_;
    std::shared_ptr<Testing::RecordingBrowser> browser_ = std::make_shared<Testing::RecordingBrowser>();
    std::shared_ptr<Views::Entrance> page_;
    std::shared_ptr<Testing::MemorySink> log_ = std::make_shared<Testing::MemorySink>();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::pair<Clock::time_point, ordered_json>> loaded_;
};

std::size_t rowanBenchReceivedOf(const SimulatedController& controller, std::uint8_t command) {
    const auto received = controller.Received();
    return static_cast<std::size_t>(std::ranges::count_if(
        received, [&](const auto& record) { return !record.Bytes.empty() && record.Bytes[0] == command; }));
}

void RowanProLoad(benchmark::State& state) {
    auto& process = RowanBenchProcess::Instance();
    const auto logFrom = process.LogEvents();
    std::vector<double> samples;
    std::size_t reads = 0;
    for (auto _ : state) {
        const auto arrivedAt = Clock::now();
        const auto controller = process.Plug();
        const auto loaded = process.WaitLoaded(controller->Device()->InstanceId(), arrivedAt, 10s);
        if (!loaded) {
            rowanBenchFail(state, "the profiles were not loaded within 10 s; the log says: " +
                                      process.Faults(logFrom).substr(0, 4000));
            break;
        }
        const auto took = loaded->first - arrivedAt;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        samples.push_back(rowanBenchMs(took));
        process.Unplug(controller);
        reads += rowanBenchReceivedOf(*controller, 0x04);
    }
    if (samples.empty()) return;
    rowanBenchFigures(state, samples);
    const double tickMs = rowanBenchMs(Profile::CommandQueue::TickInterval);
    state.counters["ticks_per_message"] =
        rowanBenchPercentile(samples, 0.5) / (tickMs * static_cast<double>(rowanBenchQueuedStartupMessages));
    state.counters["reads_per_load"] = static_cast<double>(reads) / static_cast<double>(samples.size());
    process.ReportLog(state, logFrom);
}
BENCHMARK(RowanProLoad)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// The messages a controller got, its heartbeats left out.
std::size_t rowanBenchCommandsOf(const SimulatedController& controller) {
    const auto received = controller.Received();
    return static_cast<std::size_t>(std::ranges::count_if(
        received, [](const auto& record) { return record.Bytes.empty() || record.Bytes[0] != 0xF2; }));
}

void ModelsLoad(benchmark::State& state, std::vector<std::string> models) {
    auto& process = RowanBenchProcess::Instance();
    const auto logFrom = process.LogEvents();
    std::vector<double> samples;
    std::map<std::string, std::vector<double>> perModel;
    std::map<std::string, std::size_t> commands;
    for (auto _ : state) {
        const auto arrivedAt = Clock::now();
        std::vector<std::shared_ptr<SimulatedController>> controllers;
        for (const auto& model : models) controllers.push_back(process.Plug(model));
        Clock::time_point last = arrivedAt;
        for (std::size_t at = 0; at < controllers.size(); ++at) {
            const auto loaded = process.WaitLoaded(controllers[at]->Device()->InstanceId(), arrivedAt, 10s);
            if (!loaded) {
                rowanBenchFail(state, "the profiles of the " + models[at] +
                                          " were not loaded within 10 s; the log says: " +
                                          process.Faults(logFrom).substr(0, 4000));
                for (const auto& controller : controllers) process.Unplug(controller);
                return;
            }
            last = std::max(last, loaded->first);
            perModel[models[at]].push_back(rowanBenchMs(loaded->first - arrivedAt));
        }
        state.SetIterationTime(std::chrono::duration<double>(last - arrivedAt).count());
        samples.push_back(rowanBenchMs(last - arrivedAt));
        for (std::size_t at = 0; at < controllers.size(); ++at) {
            process.Unplug(controllers[at]);
            commands[models[at]] += rowanBenchCommandsOf(*controllers[at]);
        }
    }
    if (samples.empty()) return;
    rowanBenchFigures(state, samples);
    const auto loads = static_cast<double>(samples.size());
    for (const auto& [model, times] : perModel) {
        state.counters[model + "_median_ms"] = rowanBenchPercentile(times, 0.5);
        state.counters[model + "_messages"] = static_cast<double>(commands[model]) / loads;
    }
    process.ReportLog(state, logFrom);
}
void ModelsLiveInput(benchmark::State& state, std::vector<std::string> models) {
    constexpr auto reporting = 10s;
    // 1.5.4, below the Maple's minimum.
    const auto oldFirmware = [](const std::string& model) { return model == "Maple"; };
    auto& process = RowanBenchProcess::Instance();
    const auto logFrom = process.LogEvents();
    for (auto _ : state) {
        const auto arrivedAt = Clock::now();
        std::vector<std::shared_ptr<SimulatedController>> controllers;
        for (const auto& model : models) {
            controllers.push_back(
                process.Plug(model, oldFirmware(model) ? std::optional<std::string>("0154") : std::nullopt));
        }
        for (std::size_t at = 0; at < controllers.size(); ++at) {
            if (!process.WaitLoaded(controllers[at]->Device()->InstanceId(), arrivedAt, 10s)) {
                rowanBenchFail(state, "the profiles of the " + models[at] + " were not loaded within 10 s");
                for (const auto& controller : controllers) process.Unplug(controller);
                return;
            }
        }
        process.BrowserCore()->ClearScripts();
        for (std::size_t at = 0; at < controllers.size(); ++at) {
            controllers[at]->StartInputReports(1ms, oldFirmware(models[at]));
        }
        std::vector<double> uiDelays;
        const auto reportingFrom = Clock::now();
        while (Clock::now() - reportingFrom < reporting) {
            uiDelays.push_back(rowanBenchMs(process.UiDelay()));
            std::this_thread::sleep_for(5ms);
        }
        for (const auto& controller : controllers) controller->StopInputReports();
        // The calls posted before the stop reach the browser.
        const auto settled = UiThread::WaitUntil([&] { return process.LiveInput().Unanswered() == 0; }, 10s);
        const auto scripts = process.BrowserCore()->Scripts();
        const auto calls = std::ranges::count_if(scripts, [](const std::string& script) {
            return script.find("\"GamepadStateChanged\"") != std::string::npos;
        });
        std::uint64_t missed = 0;
        for (const auto& controller : controllers) missed += controller->MissedInputReports();
        state.counters["calls_per_s"] = static_cast<double>(calls) / std::chrono::duration<double>(reporting).count();
        state.counters["missed_report_times"] = static_cast<double>(missed);
        state.counters["peak_unanswered"] = static_cast<double>(process.LiveInput().PeakUnanswered());
        state.counters["ui_delay_median_ms"] = rowanBenchPercentile(uiDelays, 0.5);
        state.counters["ui_delay_p99_ms"] = rowanBenchPercentile(uiDelays, 0.99);
        state.counters["ui_delay_max_ms"] = rowanBenchPercentile(uiDelays, 1.0);
        for (const auto& controller : controllers) process.Unplug(controller);
        if (!settled) rowanBenchFail(state, "live-input calls were still unanswered 10 s after the reports stopped");
    }
    process.BrowserCore()->ClearScripts();
    process.ReportLog(state, logFrom);
}
BENCHMARK_CAPTURE(ModelsLoad, CedarPro, std::vector<std::string>{"CedarPro"})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModelsLoad, EveryModel,
                  std::vector<std::string>{"RowanPro", "CedarPro", "BirchProAir", "Maple", "Birch", "RowanLite",
                                           "RowanLitePlus", "BirchPro"})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModelsLiveInput, EveryModel,
                  std::vector<std::string>{"RowanPro", "CedarPro", "BirchProAir", "Maple", "Birch", "RowanLite",
                                           "RowanLitePlus", "BirchPro"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// When the controller's plain acknowledgements ("06 00") reach the host.
class RowanBenchAcks {
public:
    void Heard() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
            last_ = Clock::now();
        }
        changed_.notify_all();
    }

    std::size_t Count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

    // When the acknowledgement after the first `count` arrived, or null after `timeout`.
    std::optional<Clock::time_point> WaitPast(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [&] { return count_ > count; })) return std::nullopt;
        return last_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t count_ = 0;
    Clock::time_point last_;
};

void RowanProSave(benchmark::State& state) {
    auto& process = RowanBenchProcess::Instance();
    const auto logFrom = process.LogEvents();
    const auto pluggedAt = Clock::now();
    const auto controller = process.Plug();
    const auto device = controller->Device();
    const auto loaded = process.WaitLoaded(device->InstanceId(), pluggedAt, 10s);
    if (!loaded) {
        rowanBenchFail(state, "the profiles were not loaded within 10 s; the log says: " +
                                  process.Faults(logFrom).substr(0, 4000));
        return;
    }
    ordered_json profile;
    for (const auto& candidate : loaded->second["profiles"]) {
        if (candidate.value("ProfileId", "") == "Profile2") profile = candidate;
    }
    if (profile.is_null()) {
        rowanBenchFail(state, "the loaded profiles hold no Profile2: " + loaded->second.dump());
        return;
    }
    auto acks = std::make_shared<RowanBenchAcks>();
    const auto token = device->MessageBReceived.Add([acks](const auto&, const std::vector<std::uint8_t>& message) {
        if (message.size() >= 2 && message[0] == 0x06 && message[1] == 0x00) acks->Heard();
    });
    // The left motor's level (0 to 4) is the one field changed, between 1 and 3.
    auto& motor = profile["BasicInfo"]["motor"]["leftMotor"];
    const auto saveRequest = [&] {
        ordered_json request;
        request["requestType"] = "saveProfile";
        request["deviceId"] = std::to_string(device->InstanceId());
        request["payload"] = profile;
        ordered_json message;
        message["action"] = "commonReq";
        message["payload"] = std::move(request);
        return message.dump();
    };
    // A first save, untimed, whose answers are all in before the timed ones start; its write
    // count shows whether the page's model gives the read image back byte for byte.
    motor = 1;
    const auto firstWritesBefore = rowanBenchReceivedOf(*controller, 0x03);
    process.Deliver(saveRequest());
    auto heard = acks->Count();
    while (acks->WaitPast(heard, 300ms)) heard = acks->Count();
    const auto firstWrites = rowanBenchReceivedOf(*controller, 0x03) - firstWritesBefore;
    state.counters["first_save_writes"] = static_cast<double>(firstWrites);

    std::vector<double> samples;
    const auto writesBefore = rowanBenchReceivedOf(*controller, 0x03);
    const bool idleQueue = state.range(0) != 0;
    int save = 0;
    for (auto _ : state) {
        motor = motor.get<int>() == 1 ? 3 : 1;
        const auto text = saveRequest();
        // The queue retires the answered write a tick after its answer: let it, and spread
        // the requests over the tick's phase, as a page's saves come.
        if (idleQueue) std::this_thread::sleep_for(20ms + (++save % 8) * 500us);

        const auto before = acks->Count();
        const auto requestedAt = Clock::now();
        process.Deliver(text);
        const auto answeredAt = acks->WaitPast(before, 2s);
        if (!answeredAt) {
            rowanBenchFail(state, "a save's write packet was not answered within 2 s; the log says: " +
                                      process.Faults(logFrom).substr(0, 4000));
            break;
        }
        const auto took = *answeredAt - requestedAt;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        samples.push_back(rowanBenchMs(took));
    }
    device->MessageBReceived.Remove(token);
    const auto writes = rowanBenchReceivedOf(*controller, 0x03) - writesBefore;
    process.Unplug(controller);
    if (samples.empty()) return;
    rowanBenchFigures(state, samples);
    state.counters["writes_per_save"] = static_cast<double>(writes) / static_cast<double>(samples.size());
    process.ReportLog(state, logFrom);
}
BENCHMARK(RowanProSave)
    ->ArgName("idle_queue")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace
