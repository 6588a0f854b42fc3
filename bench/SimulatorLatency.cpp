/*
 * Times a request and its answer across the threads of a simulated controller. The benchmark
 * thread stamps the send and sleeps on an atomic, which the message handler fills with its own
 * clock reading. Samples are gathered unsorted, then sorted once for the percentile counters.
 */
#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/Simulator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Microseconds at the given fraction of the sorted samples.
double Percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) return 0;
    // The index is cut down to a whole number: 0.50 of 20000 samples reads index 10000. The min
    // keeps a fraction of 1 inside the vector.
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(sorted.size())))];
}

// A RowanPro on the threaded simulator, read one 55-byte block at a time: each sample is
// the time from SendMessage to the answer reaching a MessageBReceived handler.
void ReadAnswerLatency(benchmark::State& state) {
    Dravin::Simulator::Controllers::Simulator simulator(Dravin::Simulator::Controllers::Delivery::Threads);
    auto controller = simulator.AddController(Dravin::Simulator::Controllers::FindControllerModel("RowanPro"));
    simulator.Plug(controller);
    auto device = controller->Device();
    std::atomic<Clock::rep> answeredAt{0};
    device->MessageBReceived.Add([&answeredAt](const auto&, const std::vector<std::uint8_t>& message) {
        // Other messages must not end the wait, or the sample would be too short.
        if (message.empty() || message[0] != 0x05) return;
        answeredAt.store(Clock::now().time_since_epoch().count());
        answeredAt.notify_one();
    });
    std::vector<double> samples;
    std::uint8_t offset = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> read{0x04, 0x01, 0x00, offset, 0x37};
        // Offsets run 0, 55, 110, 165, 220, then 275 % 224 = 51, so successive reads differ.
        offset = static_cast<std::uint8_t>((offset + 55) % 0xE0);
        // Zero means unanswered. Clearing it after the send could erase a quick answer and leave
        // the wait blocked.
        answeredAt.store(0);
        const auto sentAt = Clock::now();
        device->SendMessage(read, 15);
        answeredAt.wait(0);
        const auto latency = Clock::time_point(Clock::duration(answeredAt.load())) - sentAt;
        samples.push_back(std::chrono::duration<double, std::micro>(latency).count());
    }
    std::sort(samples.begin(), samples.end());
    state.counters["p50_us"] = Percentile(samples, 0.50);
    state.counters["p99_us"] = Percentile(samples, 0.99);
}
BENCHMARK(ReadAnswerLatency)->Unit(benchmark::kMicrosecond)->Iterations(20000)->UseRealTime();

}  // namespace
