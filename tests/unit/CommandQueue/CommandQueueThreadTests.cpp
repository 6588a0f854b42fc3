/*
 * Runs a CommandQueue on real time with real threads, to check that reads stay complete and
 * ordered while another thread is adding messages. Queued reads travel to the simulated
 * controller, whose answers come back through the MessageBReceived handler into ReceiveMessage.
 * The test waits for the queue's count to reach zero, or for the limit to pass, before it compares
 * the controller's record with what was queued.
 */
#include "Core/Architecture/Async/TimerService.h"
#include "Core/Profile/CommandQueue.h"
#include "Core/Profile/DeviceMessage.h"
#include "QueueRig.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/Simulator.h"
#include "fixtures/HangLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Dravin::Architecture::Async::TimerService;
using Dravin::Profile::CommandQueue;
using Dravin::Profile::DeviceMessage;
using Dravin::Simulator::Controllers::Delivery;
using Dravin::Simulator::Controllers::FindControllerModel;
using Dravin::Simulator::Controllers::Simulator;
using Dravin::Testing::HangLimit;
using Dravin::Testing::ReadAt;
using Bytes = std::vector<std::uint8_t>;

// The start-up reads of a RowanPro through the real tick on the pool and a controller
// answering on its own thread, with heartbeats sent meanwhile from another thread.
TEST(CommandQueueThreads, FiftySevenAnsweredReadsCompleteInOrder) {
    Simulator simulator(Delivery::Threads);
    auto controller = simulator.AddController(FindControllerModel("RowanPro"));
    simulator.Plug(controller);
    auto device = controller->Device();
    auto queue = CommandQueue::Create(TimerService::Current(), [] { return true; });
    const auto token =
        device->MessageBReceived.Add([weak = std::weak_ptr(queue)](const auto& from, const auto& message) {
            if (auto alive = weak.lock()) alive->ReceiveMessage(from, message);
        });

    std::vector<std::shared_ptr<DeviceMessage>> reads;
    std::vector<Bytes> expected;
    for (std::uint8_t i = 0; i < 57; ++i) {
        reads.push_back(DeviceMessage::Build(15, ReadAt(i)));
        expected.push_back(ReadAt(i));
    }
    queue->AddRange(device, reads);
    // The thread uses queue and device by reference, so it has to be joined before they go out of
    // scope.
    std::thread heartbeats([&] {
        for (int i = 0; i < 20; ++i) queue->Add(device, DeviceMessage::ImmediateWithoutAck(15, Bytes{0xF2, 0x00}));
    });
    heartbeats.join();

    // The limit turns a stalled queue into failed comparisons below instead of a test that never
    // ends.
    const auto deadline = std::chrono::steady_clock::now() + HangLimit;
    while (queue->DeviceQueue(device->InstanceId())->DeviceMessageQueue.Count() > 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    std::vector<Bytes> sent;
    for (const auto& record : controller->Received()) {
        // Heartbeats start with 0xF2 and may land anywhere between the reads, so only the messages
        // starting with 0x04 are compared for order.
        if (record.Bytes[0] == 0x04) sent.push_back(record.Bytes);
    }
    EXPECT_EQ(sent, expected) << "each read once, in order";
    // A total of 77 also shows that no read was sent twice and no heartbeat was lost.
    EXPECT_EQ(controller->ReceivedCount(), 57u + 20u);
    device->MessageBReceived.Remove(token);
}
