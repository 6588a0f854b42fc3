/*
 * Checks when, in what order and on which thread a simulated controller's messages and its
 * arrivals and removals reach their handlers. With Delivery::Threads the handlers run on the
 * simulator's threads, so results are collected under a mutex and awaited with a time limit. With
 * Delivery::Pump nothing is delivered until the test advances the manual clock, and then on the
 * test's own thread, so exact times and orders can be checked without waiting. Re-enumeration,
 * input reports and the firmware-link port are covered on the pumped side.
 */
#include "Platform/Accessory/D4XDeviceAddedEvent.h"
#include "Platform/Accessory/D4XDeviceException.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/Simulator.h"
#include "SimulatorRig.h"
#include "fixtures/HangLimit.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <span>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Simulator::Controllers::Delivery;
using Dravin::Simulator::Controllers::FindControllerModel;
using Dravin::Simulator::Controllers::SimulatedController;
using Dravin::Simulator::Controllers::Simulator;
using Dravin::Testing::HangLimit;
using Dravin::Testing::ManualTimeScope;
using Dravin::Testing::Padded;
using Dravin::Testing::PumpedController;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

namespace {

// Collects one controller's messages from its event thread.
class ThreadedInbox {
public:
    // The handler captures this and is not removed again, so the inbox has to live until the
    // device has delivered its last message.
    explicit ThreadedInbox(const std::shared_ptr<D4XDevice>& device) {
        device->MessageBReceived.Add([this](const std::shared_ptr<D4XDevice>&, const Bytes& message) {
            std::lock_guard lock(mutex_);
            messages_.push_back(message);
            // A set, so a controller that delivers all its messages on one thread leaves exactly
            // one entry, however many arrive.
            threads_.insert(std::this_thread::get_id());
            arrived_.notify_all();
        });
    }

    // Returns a copy of everything received so far: possibly more than count, or fewer if the time
    // limit runs out first. Callers therefore check the size before they index.
    std::vector<Bytes> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, HangLimit, [&] { return messages_.size() >= count; });
        return messages_;
    }

    std::set<std::thread::id> Threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Bytes> messages_;
    std::set<std::thread::id> threads_;
};

// Arrivals and removals as "+id" and "-id", with the thread they came on.
class BusLog {
public:
    // Subscribes to events shared by all devices, so it must exist before the plugging it is meant
    // to see. It takes no lock and fits only tests in which events arrive on the test's own
    // thread.
    BusLog() {
        added_ = D4XDevice::D4XDeviceAdded().Add([this](const std::shared_ptr<D4XDevice>& device) {
            record("+" + std::to_string(device->InstanceId()), device);
        });
        removed_ = D4XDevice::D4XDeviceRemoved().Add([this](const std::shared_ptr<D4XDevice>& device) {
            record("-" + std::to_string(device->InstanceId()), device);
        });
    }
    // The events are static and outlive this object; a handler left behind would write into a
    // destroyed log.
    ~BusLog() {
        D4XDevice::D4XDeviceAdded().Remove(added_);
        D4XDevice::D4XDeviceRemoved().Remove(removed_);
    }

    std::vector<std::string> events;
    // Runs parallel to events: devices[i] is the device that events[i] tells of. Holding the
    // pointers also keeps a removed device alive for later checks.
    std::vector<std::shared_ptr<D4XDevice>> devices;

private:
    void record(std::string event, const std::shared_ptr<D4XDevice>& device) {
        events.push_back(std::move(event));
        devices.push_back(device);
    }

    Dravin::Architecture::Event::EventToken added_;
    Dravin::Architecture::Event::EventToken removed_;
};

// Builds 57 reads that all differ in their offset, so an answer can be matched to its request. The
// slot cycles through 1 to 5 and the offset grows by 5: the last read, at index 56, has slot 2 and
// offset 280, which gives {0x04, 0x02, 0x01, 0x18, 0x37}.
std::vector<Bytes> ReadsOfFiftySevenPackets() {
    std::vector<Bytes> reads;
    for (std::uint8_t slot = 1; reads.size() < 57; slot = static_cast<std::uint8_t>(slot % 5 + 1)) {
        const auto offset = static_cast<std::uint16_t>(reads.size() * 5);
        reads.push_back({0x04, slot, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset), 0x37});
    }
    return reads;
}

}  // namespace

TEST(SimulatedDelivery, EachControllerAnswersOnItsOwnThreadInTheOrderItReceivedWhileManyThreadsSend) {
    Simulator simulator(Delivery::Threads);
    std::vector<std::shared_ptr<SimulatedController>> controllers;
    std::vector<std::unique_ptr<ThreadedInbox>> inboxes;
    for (const auto* model : {"RowanPro", "CedarPro"}) {
        controllers.push_back(simulator.AddController(FindControllerModel(model)));
        simulator.Plug(controllers.back());
        // Made after the plugging because the inbox subscribes to the device, and before any
        // sender starts so that no answer is missed.
        inboxes.push_back(std::make_unique<ThreadedInbox>(controllers.back()->Device()));
    }
    const auto reads = ReadsOfFiftySevenPackets();
    std::vector<std::thread> senders;
    for (std::size_t c = 0; c < controllers.size(); ++c) {
        // The index is captured by value because the loop changes it while the thread may still be
        // starting; the rest can be shared by reference, since all senders are joined before it
        // goes out of scope.
        senders.emplace_back([&, c] {
            for (const auto& read : reads) controllers[c]->Device()->SendMessage(read, 15);
        });
        // A second sender of immediate messages on the same controller at once.
        senders.emplace_back([&, c] {
            // These heartbeats get no answer. They compete with the reads for the same controller
            // without adding to the answers counted below.
            for (int i = 0; i < 50; ++i) controllers[c]->Device()->SendMessage(Bytes{0xF2, 0x00}, 15);
        });
    }
    for (auto& sender : senders) sender.join();

    for (std::size_t c = 0; c < controllers.size(); ++c) {
        const auto answers = inboxes[c]->WaitFor(reads.size());
        ASSERT_EQ(answers.size(), reads.size());
        for (std::size_t i = 0; i < reads.size(); ++i) {
            // Bytes 1 to 4 of an answer repeat the slot, offset and length of its read. As every
            // offset is different, a match at each index proves the order.
            EXPECT_EQ(Bytes(answers[i].begin() + 1, answers[i].begin() + 5),
                      Bytes(reads[i].begin() + 1, reads[i].end()))
                << "answer " << i << " of controller " << c;
        }
        const auto threads = inboxes[c]->Threads();
        EXPECT_EQ(threads.size(), 1u);
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
        // Both senders' messages are recorded, 57 + 50 = 107, so none was lost while they sent at
        // the same time.
        EXPECT_EQ(controllers[c]->Received().size(), reads.size() + 50);
    }
    // Each set holds one thread id, so this shows that the two controllers do not share a thread.
    EXPECT_NE(inboxes[0]->Threads(), inboxes[1]->Threads());
}

// The host relies on it: an answer to a command reaches it before the link's answer to a
// firmware-link frame sent after the command.
TEST(SimulatedDelivery, OnRealThreadsACommandsAnswerComesBeforeTheLinksAnswerToALaterFrame) {
    Simulator simulator(Delivery::Threads);
    const auto controller = simulator.AddController(FindControllerModel("RowanPro"));
    simulator.Plug(controller);
    ThreadedInbox inbox(controller->Device());
    Bytes linkFrame{0xF0, 0x00, 0x00, 0x00, 0x4A, 0x0A, 0x01, 0x34};
    linkFrame.resize(D4XDevice::MessageLength, 0x5A);
    // Many rounds, because a wrong order between threads may show only now and then.
    constexpr std::size_t rounds = 200;
    for (std::size_t i = 0; i < rounds; ++i) {
        // Even rounds send 0xF3 and odd rounds 0x0B, so two different commands are tested against
        // the link.
        controller->Device()->SendMessage(Bytes{i % 2 == 0 ? std::uint8_t{0xF3} : std::uint8_t{0x0B}}, 15);
        controller->Device()->SendMessage(linkFrame, 15);
    }
    const auto messages = inbox.WaitFor(2 * rounds);
    ASSERT_EQ(messages.size(), 2 * rounds);
    for (std::size_t i = 0; i < rounds; ++i) {
        // Each round gives two messages, so round i owns places 2i and 2i + 1: round 3 has 0x0C at
        // place 6 and the link's 0xF1 at place 7.
        EXPECT_EQ(messages[2 * i][0], i % 2 == 0 ? 0xF4 : 0x0C) << "round " << i;
        EXPECT_EQ(messages[2 * i + 1][0], 0xF1) << "round " << i;
    }
}

TEST(SimulatedDelivery, InPumpModeNothingArrivesUntilTheTestPumpsAndThenOnItsThread) {
    ManualTimeScope time;
    BusLog log;
    Simulator simulator(Delivery::Pump);
    auto controller = simulator.AddController(FindControllerModel("BirchProAir"));
    simulator.Plug(controller);
    // The device already takes messages although its arrival has not been announced yet.
    controller->Device()->SendMessage(Bytes{0x0B}, 15);
    EXPECT_TRUE(log.events.empty());

    std::vector<std::thread::id> threads;
    // Added after the command was sent, and still in time, because the answer waits for the clock
    // to be advanced.
    controller->Device()->MessageBReceived.Add(
        [&](const std::shared_ptr<D4XDevice>&, const Bytes&) { threads.push_back(std::this_thread::get_id()); });
    // An advance by zero is enough to deliver what is already due.
    time.Timers().Advance({});
    EXPECT_EQ(log.events, std::vector<std::string>{"+1"});
    EXPECT_EQ(threads, std::vector{std::this_thread::get_id()});
}

TEST(SimulatedDelivery, AReenumeratedControllerLeavesAndComesBackAsANewDeviceAndItsOldObjectIsStale) {
    ManualTimeScope time;
    BusLog log;
    Simulator simulator(Delivery::Pump);
    auto controller = simulator.AddController(FindControllerModel("RowanPro"));
    simulator.Plug(controller);
    time.Timers().Advance({});
    const auto old = controller->Device();

    simulator.Reenumerate(controller, milliseconds{2000});
    // One millisecond short of the return, so the removal has been announced and the new arrival
    // has not.
    time.Timers().Advance(milliseconds{1999});
    EXPECT_EQ(log.events, (std::vector<std::string>{"+1", "-1"}));
    EXPECT_EQ(log.devices[1], old);
    EXPECT_THROW(old->SendMessage(Bytes{0x09}, 15), Dravin::Platform::Accessory::D4XDeviceException);

    time.Timers().Advance(milliseconds{1});
    // The returning controller gets a new instance id and a new device object. Stopping here on a
    // mismatch protects the access to devices[2].
    ASSERT_EQ(log.events, (std::vector<std::string>{"+1", "-1", "+2"}));
    const auto renewed = log.devices[2];
    EXPECT_NE(renewed, old);
    EXPECT_EQ(renewed->HardwareProductId(), old->HardwareProductId());
    EXPECT_TRUE(renewed->Views().Gamepad);
    try {
        old->SendMessage(Bytes{0x09}, 15);
        ADD_FAILURE() << "the old object still sends";
    } catch (const std::exception& e) {
        // An object replaced by a newer one fails with an invalid handle, while the current object
        // of an unplugged controller, checked below, reports that the device is not connected.
        // Callers can tell the two cases apart by the code.
        EXPECT_STREQ(e.what(), "0x80070006: The handle is invalid.");
    }
    // Has no expectation of its own: an exception from the renewed device would fail the test.
    renewed->SendMessage(Bytes{0x09}, 15);

    simulator.Unplug(controller);
    try {
        renewed->SendMessage(Bytes{0x09}, 15);
        ADD_FAILURE() << "an unplugged controller still takes messages";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "0x8007048F: The device is not connected.");
    }
}

TEST(SimulatedDelivery, TheControllerSendsMessagesOfItsOwnAfterItsEdits) {
    PumpedController rig;
    const Bytes edit = {0x10, 0x20, 0x30};
    // 0x01E0 - 3 is 0x01DD, or 477. The notice expected below carries it as 0x01, 0xDD, followed
    // by 0x00, 0x03 for the three edited bytes.
    rig.controller->EditMemory(2, 0x01E0 - 3, edit);
    rig.controller->SelectOnController(4);
    rig.controller->Emit(Padded({0x06, 0x01}));
    rig.controller->Emit(Padded({0x0E}));
    rig.controller->Emit(Padded({0xF4}));
    rig.Pump();
    // The two notices made by the edits and the three emitted messages come out in the order of
    // the calls.
    EXPECT_EQ(rig.Take(), (std::vector<Bytes>{Padded({0x0F, 0x02, 0x01, 0xDD, 0x00, 0x03}), Padded({0x0F, 0x30}),
                                              Padded({0x06, 0x01}), Padded({0x0E}), Padded({0xF4})}));
    EXPECT_EQ(rig.controller->State().Memory.Read(2, 0x01DD, 3), edit);
    EXPECT_EQ(rig.controller->State().SelectedSlot, 4);
}

TEST(SimulatedDelivery, InputReportsComeAtTheirRateUntilStoppedInEitherForm) {
    for (const bool oldFirmware : {false, true}) {
        PumpedController rig("Maple");
        rig.controller->StartInputReports(milliseconds{8}, oldFirmware);
        rig.time.Timers().Advance(milliseconds{40});
        const auto reports = rig.Take();
        // 40 ms at one report every 8 ms gives five, with the first after a full interval and the
        // last exactly at the end.
        ASSERT_EQ(reports.size(), 5u) << oldFirmware;
        for (const auto& report : reports) EXPECT_EQ(report.size(), oldFirmware ? 32u : 60u);
        if (!oldFirmware) {
            EXPECT_NE(reports[0][1], reports[1][1]) << "the stick does not move";
        }
        rig.controller->StopInputReports();
        rig.time.Timers().Advance(milliseconds{40});
        EXPECT_TRUE(rig.Take().empty());
    }
}

TEST(SimulatedDelivery, OnRealThreadsArrivalsAndRemovalsComeInOrderOnOneComponentThread) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    std::set<std::thread::id> threads;
    // Called on the simulator's thread while the test waits on its own, so the list and the set
    // are changed under the mutex that the wait below uses.
    auto record = [&](std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
        threads.insert(std::this_thread::get_id());
        changed.notify_all();
    };
    Simulator simulator(Delivery::Threads);
    const auto added = D4XDevice::D4XDeviceAdded().Add(
        [&](const std::shared_ptr<D4XDevice>& device) { record("+" + std::to_string(device->InstanceId())); });
    const auto removed = D4XDevice::D4XDeviceRemoved().Add(
        [&](const std::shared_ptr<D4XDevice>& device) { record("-" + std::to_string(device->InstanceId())); });
    auto first = simulator.AddController(FindControllerModel("RowanPro"));
    auto second = simulator.AddController(FindControllerModel("Birch"));
    simulator.Plug(first);
    simulator.Plug(second);
    // The return is due 5 ms later and the unplugging follows at once, so "-2" is expected before
    // "+3". The third id shows that a returning controller does not get its old one back.
    simulator.Reenumerate(first, milliseconds{5});
    simulator.Unplug(second);
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, HangLimit, [&] { return events.size() >= 5; });
        EXPECT_EQ(events, (std::vector<std::string>{"+1", "+2", "-1", "-2", "+3"}));
        EXPECT_EQ(threads.size(), 1u);
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    }
    // The handlers refer to local variables of this test, so they must be gone before it ends.
    D4XDevice::D4XDeviceAdded().Remove(added);
    D4XDevice::D4XDeviceRemoved().Remove(removed);
}

TEST(SimulatedDelivery, FirmwareLinkMessagesGoToTheLinkPortWhichAnswersThroughTheController) {
    PumpedController rig;
    std::vector<Bytes> taken;
    // The message is copied because a span does not own its bytes. Byte 6 of the frame is put into
    // the answer, which ties the answer to the frame that caused it.
    rig.controller->SetFirmwareLinkPort([&](std::span<const std::uint8_t> message) {
        taken.emplace_back(message.begin(), message.end());
        rig.controller->Emit(Padded({0xF1, 0x00, 0x00, 0x00, 0x4C, 0x0A, message[6]}));
    });
    const Bytes frame = Padded({0xF0, 0x00, 0x00, 0x00, 0x4A, 0x0A, 0x01});
    rig.Send(frame);
    rig.Send({0x0B});
    rig.Send(frame, 9);
    rig.Pump();
    // Only the frame of type 15 reaches the port. The same bytes as type 9 do not, yet they are
    // counted in Received() below.
    EXPECT_EQ(taken, std::vector<Bytes>{frame});
    EXPECT_EQ(rig.Take(),
              (std::vector<Bytes>{Padded({0xF1, 0x00, 0x00, 0x00, 0x4C, 0x0A, 0x01}), Padded({0x0C, 0x01})}));
    EXPECT_EQ(rig.controller->Received().size(), 3u);

    // An empty function takes the port away: the next frame gets no answer, and the earlier port
    // is not called again.
    rig.controller->SetFirmwareLinkPort({});
    rig.Send(frame);
    rig.Pump();
    EXPECT_TRUE(rig.Take().empty());
    EXPECT_EQ(taken.size(), 1u);
}
