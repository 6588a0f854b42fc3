// Script calls into headless Chromium through the browser stand-in, beside the ceiling: a raw
// DevTools client (RawDevToolsClient.h) driving a Chromium of its own, started with the same
// switches, with the same session domains enabled. Each case alternates rounds of the two,
// the order swapped every round, so both see the same machine.
//
// CPU: the program's is the process's CPU clock over its rounds, so every thread of the
// process counts (the calling thread, the UI thread, the pipe's, the pool); the raw client
// runs on the calling thread only in its own rounds, and its CPU is that thread's clock.
// The UI thread's share and the DevTools pipe thread's are given apart.

#include "Platform/AppModel/CoreDispatcher.h"
#include "Platform/Browser/ChromiumWebView2.h"
#include "Platform/Browser/CoreWebView2Environment.h"

#include "RawDevToolsClient.h"
#include "ScriptCallText.h"
#include "ThreadCosts.h"

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Dravin::Architecture::Async::Task;
using Dravin::Platform::AppModel::CoreDispatcher;
using Dravin::Platform::AppModel::CoreDispatcherPriority;
using namespace Dravin::Platform::Browser;

namespace {

constexpr double cpuCeiling = 1.3;
constexpr double rateFloor = 0.95;

const char* const pageDefinition = R"(window.vueApp = {
    received: 0,
    sendFromBackend(action, payload) { this.received++; return performance.timeOrigin + performance.now(); }
}; true)";

std::filesystem::path benchFolder(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
}

// One headless browser for the whole run, driven through the browser stand-in.
class Browser {
public:
    static Browser& Instance() {
        static Browser browser;
        return browser;
    }

    CoreWebView2& Core() { return *core_; }
    clockid_t UiThreadClock() const { return uiClock_; }
    // The clock of the thread that serves the DevTools pipe, when there is one.
    std::optional<clockid_t> PipeThreadClock() const { return pipeClock_; }

    ~Browser() {
        control_->CloseAsync().Get();
        core_.reset();
        control_.reset();
        dispatcher_->Stop();
        std::error_code ignored;
        std::filesystem::remove_all(profile_, ignored);
    }

private:
    Browser() {
        profile_ = benchFolder("dravin-browser-bench");
        dispatcher_ = CoreDispatcher::Create();
        dispatcher_->Start();
        dispatcher_->RunAsync(CoreDispatcherPriority::High, [this] { uiClock_ = CallingThreadClock(); }).Get();
        CoreWebView2EnvironmentOptions options;
        options.Headless = true;
        control_ =
            ChromiumWebView2::Create(dispatcher_, CoreWebView2Environment::CreateAsync({}, profile_, options).Get());
        control_->EnsureCoreWebView2Async().Get();
        core_ = control_->CoreWebView2();
        // The page's entry function answers with the page's clock when it ran, in
        // milliseconds since the epoch.
        core_->ExecuteScriptAsync(pageDefinition).Get();
        pipeClock_ = ThreadClockNamed("devtools-pipe");
    }

    std::filesystem::path profile_;
    std::shared_ptr<CoreDispatcher> dispatcher_;
    std::shared_ptr<ChromiumWebView2> control_;
    std::shared_ptr<CoreWebView2> core_;
    clockid_t uiClock_{};
    std::optional<clockid_t> pipeClock_;
};

// The raw client's browser, likewise one for the run.
class RawBrowser {
public:
    static RawDevToolsClient& Client() {
        static RawBrowser browser;
        return *browser.client_;
    }

    ~RawBrowser() {
        client_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(profile_, ignored);
    }

private:
    RawBrowser() : profile_(benchFolder("dravin-raw-browser-bench")) {
        client_ = std::make_unique<RawDevToolsClient>(profile_);
        client_->Run(pageDefinition);
    }

    std::filesystem::path profile_;
    std::unique_ptr<RawDevToolsClient> client_;
};

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Totals {
    double wall = 0;
    double cpu = 0;
    double uiCpu = 0;
    double pipeCpu = 0;
    double switches = 0;
    std::size_t calls = 0;
};

void programRound(const std::string& script, std::size_t count, std::size_t inFlight, Totals& totals) {
    auto& browser = Browser::Instance();
    const double wall = wallSeconds();
    const double cpu = ProcessCpuSeconds();
    const double ui = ClockSeconds(browser.UiThreadClock());
    const auto pipeClock = browser.PipeThreadClock();
    const double pipe = pipeClock ? ClockSeconds(*pipeClock) : 0;
    const double switches = ContextSwitches(RUSAGE_SELF);
    std::deque<Task<std::string>> pending;
    for (std::size_t i = 0; i < count; ++i) {
        pending.push_back(browser.Core().ExecuteScriptAsync(script));
        if (pending.size() >= inFlight) {
            pending.front().Get();
            pending.pop_front();
        }
    }
    for (auto& call : pending) call.Get();
    totals.wall += wallSeconds() - wall;
    totals.cpu += ProcessCpuSeconds() - cpu;
    totals.switches += ContextSwitches(RUSAGE_SELF) - switches;
    totals.uiCpu += ClockSeconds(browser.UiThreadClock()) - ui;
    if (pipeClock) totals.pipeCpu += ClockSeconds(*pipeClock) - pipe;
    totals.calls += count;
}

void rawRound(const std::string& script, std::size_t count, std::size_t inFlight, Totals& totals) {
    auto& client = RawBrowser::Client();
    const double wall = wallSeconds();
    const double cpu = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double switches = ContextSwitches(RUSAGE_THREAD);
    client.Evaluate(script, count, inFlight);
    totals.wall += wallSeconds() - wall;
    totals.cpu += ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    totals.switches += ContextSwitches(RUSAGE_THREAD) - switches;
    totals.calls += count;
}

// Arguments: the script's size in KiB and the calls in flight.
void ScriptCalls(benchmark::State& state) {
    const auto script = ScriptCallOfSize(static_cast<std::size_t>(state.range(0)) * 1024);
    const auto inFlight = static_cast<std::size_t>(state.range(1));
    const std::size_t perRound = std::max<std::size_t>(4 * inFlight, 24576 / static_cast<std::size_t>(state.range(0)));
    constexpr int rounds = 4;
    // Warm both browsers' compilers and buffers.
    Totals ignored;
    programRound(script, inFlight, inFlight, ignored);
    rawRound(script, inFlight, inFlight, ignored);

    Totals program;
    Totals raw;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0) {
                programRound(script, perRound, inFlight, program);
                rawRound(script, perRound, inFlight, raw);
            } else {
                rawRound(script, perRound, inFlight, raw);
                programRound(script, perRound, inFlight, program);
            }
        }
    }
    const double rate = static_cast<double>(program.calls) / program.wall;
    const double rawRate = static_cast<double>(raw.calls) / raw.wall;
    const double cpu = program.cpu / static_cast<double>(program.calls) * 1e6;
    const double rawCpu = raw.cpu / static_cast<double>(raw.calls) * 1e6;
    state.counters["calls_per_s"] = rate;
    state.counters["raw_calls_per_s"] = rawRate;
    state.counters["rate_ratio"] = rate / rawRate;
    state.counters["rate_floor"] = rateFloor;
    state.counters["cpu_us_per_call"] = cpu;
    state.counters["raw_cpu_us_per_call"] = rawCpu;
    state.counters["cpu_ratio"] = cpu / rawCpu;
    state.counters["cpu_ceiling"] = cpuCeiling;
    state.counters["ui_cpu_us_per_call"] = program.uiCpu / static_cast<double>(program.calls) * 1e6;
    state.counters["pipe_cpu_us_per_call"] = program.pipeCpu / static_cast<double>(program.calls) * 1e6;
    state.counters["switches_per_call"] = program.switches / static_cast<double>(program.calls);
    state.counters["raw_switches_per_call"] = raw.switches / static_cast<double>(raw.calls);
}
BENCHMARK(ScriptCalls)
    ->ArgNames({"KiB", "in_flight"})
    ->ArgsProduct({{2, 6, 12}, {64, 1024}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One side alone (0 the program, 1 the raw client) for DRAVIN_ALONE_S seconds (3 unless
// set), so that a tool attached to the process for a while (perf stat -p) sees that
// side's calls only; its counts divide by calls_per_s times the time attached.
void ScriptCallsAlone(benchmark::State& state) {
    const auto script = ScriptCallOfSize(static_cast<std::size_t>(state.range(0)) * 1024);
    const auto inFlight = static_cast<std::size_t>(state.range(1));
    const bool program = state.range(2) == 0;
    const char* text = std::getenv("DRAVIN_ALONE_S");
    const double seconds = text != nullptr && std::atof(text) > 0 ? std::atof(text) : 3.0;
    const auto round = [&](std::size_t count, Totals& totals) {
        program ? programRound(script, count, inFlight, totals) : rawRound(script, count, inFlight, totals);
    };
    Totals ignored;
    round(inFlight, ignored);
    Totals totals;
    for (auto _ : state) {
        while (totals.wall < seconds) round(4 * inFlight, totals);
    }
    state.counters["calls_per_s"] = static_cast<double>(totals.calls) / totals.wall;
    state.counters["cpu_us_per_call"] = totals.cpu / static_cast<double>(totals.calls) * 1e6;
    state.counters["switches_per_call"] = totals.switches / static_cast<double>(totals.calls);
}
BENCHMARK(ScriptCallsAlone)
    ->ArgNames({"KiB", "in_flight", "raw"})
    ->ArgsProduct({{2, 6, 12}, {64, 1024}, {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

// Calls of 6 KiB paced at `rate` per second, not waiting for each other (as the host page
// hands them over): from ExecuteScriptAsync to the page's function running, and to the
// answer.
void ScriptCallLatencyAtRate(benchmark::State& state) {
    auto& browser = Browser::Instance();
    static const auto script = ScriptCallOfSize(6 * 1024);
    const auto interval = std::chrono::nanoseconds(1'000'000'000 / state.range(0));
    const auto count = static_cast<std::size_t>(state.max_iterations);
    std::vector<double> sentAt(count);
    // Written on the browser's thread as each answer arrives.
    std::vector<std::atomic<double>> answeredAt(count);
    std::vector<Task<std::string>> calls;
    calls.reserve(count);
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        next += interval;
        while (std::chrono::steady_clock::now() < next) {
        }
        const auto i = calls.size();
        sentAt[i] = nowMs();
        auto call = browser.Core().ExecuteScriptAsync(script);
        call.State()->OnCompleted([&answeredAt, i] { answeredAt[i].store(nowMs()); });
        calls.push_back(std::move(call));
    }
    std::vector<double> toPage;
    std::vector<double> toAnswer;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        double ranAt = std::stod(calls[i].Get());
        while (answeredAt[i].load() == 0) std::this_thread::yield();
        toPage.push_back(ranAt - sentAt[i]);
        toAnswer.push_back(answeredAt[i].load() - sentAt[i]);
    }
    state.counters["to_page_median_ms"] = percentile(toPage, 0.5);
    state.counters["to_page_p99_ms"] = percentile(toPage, 0.99);
    state.counters["to_answer_median_ms"] = percentile(toAnswer, 0.5);
    state.counters["to_answer_p99_ms"] = percentile(toAnswer, 0.99);
    state.counters["calls_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ScriptCallLatencyAtRate)->Arg(1000)->Arg(4000)->UseRealTime()->Iterations(20000);

}  // namespace
