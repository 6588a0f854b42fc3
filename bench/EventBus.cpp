#include "Core/Architecture/Event/EventBus.h"

#include <benchmark/benchmark.h>

#include <set>
#include <string>

using Dravin::Architecture::Async::Task;
using Dravin::Architecture::Event::EventBus;
using Dravin::Architecture::Event::Object;

namespace {

// A notification through the bus to N subscribers that finish at once, as the host
// page's handlers do before they hop to the UI thread.
void NotifySubscribers(benchmark::State& state) {
    const auto name = "bench" + std::to_string(state.range(0));
    static std::set<std::string> subscribed;  // benchmark functions run more than once
    const bool first = subscribed.insert(name).second;
    for (int i = 0; first && i < state.range(0); ++i) {
        EventBus::SubscribeNotification<Object>(name, [](const Object& o) {
            benchmark::DoNotOptimize(o.IsNull());
            return Task<>::CompletedTask();
        });
    }
    const Object payload(std::string("{\"action\":\"loadConfig\"}"));
    for (auto _ : state) {
        EventBus::NotifyAsync(name, payload).Get();
    }
}
BENCHMARK(NotifySubscribers)->Arg(1)->Arg(10);

void SendRequest(benchmark::State& state) {
    static const bool subscribed = [] {
        EventBus::Subscribe<Object>(
            "saveProfile", [](const Object&) { return Task<>::CompletedTask(); }, "18");
        return true;
    }();
    benchmark::DoNotOptimize(subscribed);
    const Object payload(std::string("{}"));
    for (auto _ : state) {
        EventBus::SendAsync("saveProfile", payload, "18").Get();
    }
}
BENCHMARK(SendRequest);

}  // namespace
