/*
 * Measures the command queue in two ways: how many ticks a message takes end to end, and what a
 * single tick costs. The first benchmark runs real timers against a threaded simulator and waits
 * until the queue has drained. The second replaces the clock with one fired by hand and the
 * devices' links with ones that discard everything, so that the queue's own work dominates the
 * timing. Both keep the focus callback returning true.
 */
#include "Core/Architecture/Async/TimerService.h"
#include "Core/Profile/CommandQueue.h"
#include "Core/Profile/DeviceMessage.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/Simulator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Dravin::Architecture::Async::ITimerService;
using Dravin::Architecture::Async::TimerService;
using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Profile::CommandQueue;
using Dravin::Profile::DeviceMessage;

namespace {

std::vector<std::shared_ptr<DeviceMessage>> StartupReads() {
    std::vector<std::shared_ptr<DeviceMessage>> reads;
    // The fourth byte runs from 0 to 56, so no two reads of a batch are alike.
    for (std::uint8_t i = 0; i < 57; ++i) {
        reads.push_back(DeviceMessage::Build(15, std::vector<std::uint8_t>{0x04, 0x01, 0x00, i, 0x37}));
    }
    return reads;
}

// A RowanPro's 57 start-up reads through the real 4 ms tick on the pool and the threaded
// simulator; the counter is the average number of ticks each message took.
void FiftySevenAnsweredMessages(benchmark::State& state) {
    Dravin::Simulator::Controllers::Simulator simulator(Dravin::Simulator::Controllers::Delivery::Threads);
    auto controller = simulator.AddController(Dravin::Simulator::Controllers::FindControllerModel("RowanPro"));
    simulator.Plug(controller);
    auto device = controller->Device();
    // Atomic because ticks run on the pool while the benchmark's thread reads the count.
    std::atomic<std::uint64_t> ticks{0};
    // The focus is read once per tick, so it counts them.
    auto queue = CommandQueue::Create(TimerService::Current(), [&ticks] {
        ++ticks;
        return true;
    });
    // Carries the simulator's answers back to the queue. The weak pointer keeps the device's event
    // from owning the queue.
    device->MessageBReceived.Add([weak = std::weak_ptr(queue)](const auto& from, const auto& message) {
        if (auto alive = weak.lock()) alive->ReceiveMessage(from, message);
    });
    std::uint64_t total = 0;
    std::uint64_t messages = 0;
    for (auto _ : state) {
        const auto reads = StartupReads();
        // Read before the messages are added, so a tick that fires during AddRange is counted too.
        const auto first = ticks.load();
        queue->AddRange(device, reads);
        // The wait polls this count with sleeps of 100 µs, short beside the 4 ms tick, so polling
        // adds little to the result.
        const auto queueData = queue->DeviceQueue(device->InstanceId());
        while (queueData->DeviceMessageQueue.Count() > 0) std::this_thread::sleep_for(100us);
        total += ticks.load() - first;
        messages += reads.size();
    }
    // Averaged over all iterations: 114 ticks for 57 messages would give 2.
    state.counters["ticks_per_message"] = static_cast<double>(total) / static_cast<double>(messages);
}
// Real time is used because the work happens on other threads while this one mostly sleeps.
BENCHMARK(FiftySevenAnsweredMessages)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Takes every message and answers nothing.
class NullLink final : public Dravin::Platform::Accessory::ID4XDeviceLink {
public:
    void SendMessage(std::span<const std::uint8_t>, std::uint8_t) override {}
    Dravin::Platform::Accessory::GameControllerVersionInfo FirmwareVersionInfo() const override { return {}; }
    Dravin::Platform::Accessory::GameControllerVersionInfo HardwareVersionInfo() const override { return {}; }
};

// A clock that fires only when asked: each Fire() runs the one tick that is due.
class SteppedTimers final : public ITimerService {
public:
    // The delay is ignored and there is one slot, so a new callback replaces a pending one. This
    // suits a user that keeps a single timer pending.
    TimerId Schedule(std::chrono::nanoseconds, Callback callback) override {
        std::lock_guard lock(mutex_);
        due_ = std::move(callback);
        return ++lastId_;
    }
    bool Cancel(TimerId) override {
        std::lock_guard lock(mutex_);
        due_ = nullptr;
        return true;
    }
    void Fire() {
        Callback callback;
        {
            std::lock_guard lock(mutex_);
            // The slot is emptied before the call and the lock released, because the callback may
            // schedule the next tick: that would deadlock on a held mutex, and emptying the slot
            // afterwards would lose the new callback.
            callback = std::exchange(due_, nullptr);
        }
        if (callback) callback();
    }

private:
    std::mutex mutex_;
    TimerId lastId_ = 0;
    Callback due_;
};

// One tick over four controllers whose queues always have work: each tick either sends a
// head that needs no answer or removes the one sent before.
void OneTickOverFourBusyQueues(benchmark::State& state) {
    auto timers = std::make_shared<SteppedTimers>();
    auto queue = CommandQueue::Create(timers, [] { return true; });
    std::vector<std::shared_ptr<D4XDevice>> devices;
    for (std::uint32_t id = 1; id <= 4; ++id) {
        devices.push_back(std::make_shared<D4XDevice>(
            Dravin::Platform::Accessory::D4XDeviceIdentity{
                .InstanceId = id, .HardwareVendorId = 0x3A7F, .HardwareProductId = 0x1101, .Views = {}},
            std::make_shared<NullLink>()));
    }
    std::uint8_t offset = 0;
    const auto refill = [&] {
        for (const auto& device : devices) {
            for (int i = 0; i < 512; ++i) {
                // Wraps from 255 to 0. The 512 messages per device are two full turns, so each
                // device gets the same sequence, starting at 1.
                ++offset;
                const std::vector<std::uint8_t> read{0x04, 0x01, 0x00, offset, 0x37};
                queue->Add(device, DeviceMessage::BuildWithoutAck(15, read));
            }
        }
    };
    refill();
    int ticks = 0;
    for (auto _ : state) {
        timers->Fire();
        // A message takes two ticks, one to send and one to remove, so 1000 ticks use up 500 of
        // the 512 added per device and the queues never run dry.
        if (++ticks == 1000) {
            // Building and adding the new messages is kept out of the measured time.
            state.PauseTiming();
            refill();
            ticks = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(OneTickOverFourBusyQueues)->Unit(benchmark::kMicrosecond);

}  // namespace
