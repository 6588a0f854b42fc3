// Script calls into headless Chromium through the browser stand-in, with a payload the
// size of one live-input report.

#include "Platform/AppModel/CoreDispatcher.h"
#include "Platform/Browser/ChromiumWebView2.h"
#include "Platform/Browser/CoreWebView2Environment.h"

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using Dravin::Architecture::Async::Task;
using Dravin::Platform::AppModel::CoreDispatcher;
using namespace Dravin::Platform::Browser;

namespace {

// One headless browser for the whole run.
class Browser {
public:
    static Browser& Instance() {
        static Browser browser;
        return browser;
    }

    CoreWebView2& Core() { return *core_; }
    const std::string& Call() const { return call_; }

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
        profile_ = std::filesystem::temp_directory_path() / ("dravin-browser-bench-" + std::to_string(::getpid()));
        dispatcher_ = CoreDispatcher::Create();
        dispatcher_->Start();
        CoreWebView2EnvironmentOptions options;
        options.Headless = true;
        control_ =
            ChromiumWebView2::Create(dispatcher_, CoreWebView2Environment::CreateAsync({}, profile_, options).Get());
        control_->EnsureCoreWebView2Async().Get();
        core_ = control_->CoreWebView2();
        // The page's entry function answers with the page's clock when it ran, in
        // milliseconds since the epoch.
        core_
            ->ExecuteScriptAsync(R"(window.vueApp = {
            received: 0,
            sendFromBackend(action, payload) { this.received++; return performance.timeOrigin + performance.now(); }
        }; true)")
            .Get();
        call_ = "window.vueApp.sendFromBackend(\"GamepadStateChanged\"," + payload() + ")";
    }

    // About 6 KB of two-space indented JSON, as a live-input report becomes.
    static std::string payload() {
        nlohmann::ordered_json state = nlohmann::ordered_json::object();
        for (int i = 0; state.dump(2).size() < 6 * 1024 - 40; ++i) {
            state["Key" + std::to_string(i)] = {{"IsPressed", i % 3 == 0}, {"Value", i * 7 % 256}};
        }
        return state.dump(2);
    }

    std::filesystem::path profile_;
    std::shared_ptr<CoreDispatcher> dispatcher_;
    std::shared_ptr<ChromiumWebView2> control_;
    std::shared_ptr<CoreWebView2> core_;
    std::string call_;
};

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

// As many calls as the browser takes, never more than `inFlight` unanswered.
void ScriptCallsThroughput(benchmark::State& state) {
    auto& browser = Browser::Instance();
    const auto inFlight = static_cast<std::size_t>(state.range(0));
    std::deque<Task<std::string>> pending;
    for (auto _ : state) {
        pending.push_back(browser.Core().ExecuteScriptAsync(browser.Call()));
        if (pending.size() >= inFlight) {
            pending.front().Get();
            pending.pop_front();
        }
    }
    for (auto& call : pending) call.Get();
    state.counters["calls_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * browser.Call().size()));
}
BENCHMARK(ScriptCallsThroughput)->Arg(64)->Arg(1024)->UseRealTime()->MinTime(3.0);

// Calls paced at `rate` per second, not waiting for each other (as the host page hands
// them over): from ExecuteScriptAsync to the page's function running, and to the answer.
void ScriptCallLatencyAtRate(benchmark::State& state) {
    auto& browser = Browser::Instance();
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
        auto call = browser.Core().ExecuteScriptAsync(browser.Call());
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
