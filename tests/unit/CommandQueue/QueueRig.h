#pragma once

#include "Core/Architecture/Async/TimerService.h"
#include "Core/Profile/CommandQueue.h"
#include "Core/Profile/DeviceMessage.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/Simulator.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/CapturedLog.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Testing {

// A queue of its own on the manual clock with one plugged simulated controller in pump
// mode, whose messages go to the queue as answers, the way a proxy hands them on. One
// Advance moves the queue's tick and the controller together.
class QueueRig {
public:
    static constexpr std::chrono::milliseconds Tick = Profile::CommandQueue::TickInterval;

    explicit QueueRig(std::string_view model = "RowanPro")
        : controller(simulator.AddController(Simulator::Controllers::FindControllerModel(model))) {
        simulator.Plug(controller);
        device = controller->Device();
        answers_ = device->MessageBReceived.Add(
            [queue = std::weak_ptr(queue)](const std::shared_ptr<Platform::Accessory::D4XDevice>& from,
                                           const std::vector<std::uint8_t>& message) {
                if (auto alive = queue.lock()) alive->ReceiveMessage(from, message);
            });
    }
    ~QueueRig() { device->MessageBReceived.Remove(answers_); }

    void Ticks(int count) { time.Timers().Advance(Tick * count); }
    void Advance(std::chrono::nanoseconds span) { time.Timers().Advance(span); }

    // The bytes the controller has received from the host, in order.
    std::vector<std::vector<std::uint8_t>> Sent() const {
        std::vector<std::vector<std::uint8_t>> sent;
        for (const auto& record : controller->Received()) sent.push_back(record.Bytes);
        return sent;
    }
    std::size_t Queued() const {
        const auto queueData = queue->DeviceQueue(device->InstanceId());
        return queueData ? queueData->DeviceMessageQueue.Count() : 0;
    }
    void Add(const std::shared_ptr<Profile::DeviceMessage>& message) { queue->Add(device, message); }

    ManualTimeScope time;
    Simulator::Controllers::Simulator simulator{Simulator::Controllers::Delivery::Pump};
    std::shared_ptr<Simulator::Controllers::SimulatedController> controller;
    std::shared_ptr<Platform::Accessory::D4XDevice> device;
    std::atomic<bool> focused{true};
    std::shared_ptr<Profile::CommandQueue> queue =
        Profile::CommandQueue::Create(Architecture::Async::TimerService::Current(), [this] { return focused.load(); });

private:
    Architecture::Event::EventToken answers_ = 0;
};

// A profile read of 55 bytes at `offset` of slot 1: distinct bytes per offset.
inline std::vector<std::uint8_t> ReadAt(std::uint8_t offset) { return {0x04, 0x01, 0x00, offset, 0x37}; }

inline std::shared_ptr<Profile::DeviceMessage> QueuedRead(std::uint8_t offset) {
    return Profile::DeviceMessage::Build(15, ReadAt(offset));
}

}  // namespace Dravin::Testing
