/*
 * Checks a controller device object and the process-wide bus that announces controllers, without
 * hardware or a real event thread. A recording link takes the transport's place, so a test sees
 * which bytes reached it, and a queued backend holds posted jobs until the test runs them. The bus
 * tests report arrivals and removals, attach handlers at chosen moments, then drain the queue and
 * compare what was heard. The bus and its events outlive a single test, so the fixture removes the
 * recorded handlers and clears the backend at the end.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Environment/Utils.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Platform/Accessory/D4XDeviceAddedEvent.h"
#include "Platform/Accessory/D4XDeviceBus.h"
#include "Platform/Accessory/D4XDeviceException.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using Dravin::Architecture::Basic::ArgumentException;
using Dravin::Environment::Utils;
using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Platform::Accessory::D4XDeviceBus;
using Dravin::Platform::Accessory::D4XDeviceException;
using Dravin::Platform::Accessory::D4XDeviceIdentity;
using Dravin::Platform::Accessory::GameControllerVersionInfo;
using Dravin::Platform::Accessory::IAccessoryBackend;
using Dravin::Platform::Accessory::ID4XDeviceLink;

namespace {

// The component's event thread as a queue the test runs.
class QueuedBackend final : public IAccessoryBackend {
public:
    // Only stores the job: nothing runs until the test calls RunAll, which lets a test act between
    // a report and its raising.
    void Post(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }

    // Runs jobs in posting order, including those posted by a job while it runs, and returns once
    // the queue is empty.
    void RunAll() {
        for (;;) {
            std::function<void()> job;
            {
                // The lock covers only taking the job out. A job that calls Post while it was held
                // would lock the same non-recursive mutex twice on one thread.
                std::lock_guard lock(mutex_);
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
};

class RecordingLink final : public ID4XDeviceLink {
public:
    void SendMessage(std::span<const std::uint8_t> data, std::uint8_t messageType) override {
        // Throws before anything is recorded, so a refused send leaves both vectors as they were.
        if (gone) throw D4XDeviceException::NotConnected();
        sent.emplace_back(data.begin(), data.end());
        types.push_back(messageType);
    }
    GameControllerVersionInfo FirmwareVersionInfo() const override {
        if (versionFails) throw std::runtime_error("version read failed");
        // The version text test expects "3.2.7" from this value, which follows the hexadecimal
        // digits of Build, not its decimal value 807.
        return {.Major = 0, .Minor = 0, .Build = 0x327, .Revision = 0};
    }
    GameControllerVersionInfo HardwareVersionInfo() const override {
        return {.Major = 1, .Minor = 30, .Build = 0, .Revision = 0};
    }

    // Entry i here and entry i of types describe the same message.
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<std::uint8_t> types;
    bool gone = false;
    bool versionFails = false;
};

// Without a link the device gets a fresh one, for tests that never look at what was sent.
std::shared_ptr<D4XDevice> MakeDevice(std::uint32_t id, std::shared_ptr<RecordingLink> link = {}) {
    if (!link) link = std::make_shared<RecordingLink>();
    return std::make_shared<D4XDevice>(
        D4XDeviceIdentity{
            .InstanceId = id, .HardwareVendorId = 0x3A7F, .HardwareProductId = 0x1101, .Views = {.Gamepad = true}},
        std::move(link));
}

// The component is process-wide: each test installs its own backend and ends without one.
class AccessoryBus : public ::testing::Test {
protected:
    void SetUp() override { D4XDeviceBus::Instance().SetBackend(backend); }
    void TearDown() override {
        // The handlers capture locals of a test body that has already ended, so they must leave
        // the process-wide events before anything raises those again.
        for (auto token : addedTokens) D4XDevice::D4XDeviceAdded().Remove(token);
        for (auto token : removedTokens) D4XDevice::D4XDeviceRemoved().Remove(token);
        D4XDeviceBus::Instance().SetBackend(nullptr);
    }

    // Records the instance ids a new arrival handler hears of.
    void ListenToArrivals(std::vector<std::uint32_t>& heard) {
        // The handler writes through a reference, so the vector must live until the handler is
        // removed or can no longer be called.
        addedTokens.push_back(D4XDevice::D4XDeviceAdded().Add(
            [&heard](const std::shared_ptr<D4XDevice>& device) { heard.push_back(device->InstanceId()); }));
    }

    std::shared_ptr<QueuedBackend> backend = std::make_shared<QueuedBackend>();
    std::vector<Dravin::Architecture::Event::EventToken> addedTokens;
    std::vector<Dravin::Architecture::Event::EventToken> removedTokens;
};

}  // namespace

TEST(D4XDevice, SendsMessagesOfOneToSixtyBytesUnchangedAndRefusesOthersNamingTheirLength) {
    struct Case {
        std::size_t length;
        bool sent;
    };
    // The lengths sit on both sides of each limit: 0 and 1 at the lower, 60 and 61 at the upper.
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {9, true}, {60, true}, {61, false}, {200, false}};
    for (const auto& c : cases) {
        auto link = std::make_shared<RecordingLink>();
        auto device = MakeDevice(1, link);
        std::vector<std::uint8_t> message(c.length);
        // Bytes count up from 1, so a shifted, cut or padded copy would not compare equal.
        for (std::size_t i = 0; i < c.length; ++i) message[i] = static_cast<std::uint8_t>(i + 1);
        if (c.sent) {
            device->SendMessage(message, 9);
            ASSERT_EQ(link->sent.size(), 1u) << c.length;
            EXPECT_EQ(link->sent[0], message);
            EXPECT_EQ(link->types[0], 9);
        } else {
            try {
                device->SendMessage(message, 15);
                ADD_FAILURE() << "a message of " << c.length << " bytes was sent";
            } catch (const ArgumentException& e) {
                EXPECT_NE(std::string(e.what()).find(std::to_string(c.length) + " bytes"), std::string::npos)
                    << e.what();
            }
            // The length must be checked before the link is used, so a refused message leaves no
            // trace there.
            EXPECT_TRUE(link->sent.empty());
        }
    }
}

TEST(D4XDevice, DeviceGoneFailuresCarryTheirResultCodes) {
    auto link = std::make_shared<RecordingLink>();
    link->gone = true;
    auto device = MakeDevice(1, link);
    const std::uint8_t message[] = {0x09};
    // The inner catch checks the text and rethrows, so the outer check still sees the type and
    // also fails if nothing was thrown.
    EXPECT_THROW(
        {
            try {
                device->SendMessage(message, 15);
            } catch (const D4XDeviceException& e) {
                EXPECT_STREQ(e.what(), "0x8007048F: The device is not connected.");
                throw;
            }
        },
        D4XDeviceException);
    EXPECT_STREQ(D4XDeviceException::InvalidHandle().what(), "0x80070006: The handle is invalid.");
}

TEST(D4XDevice, ServesTheFirmwareVersionTextAndPassesOnAFailedRead) {
    auto link = std::make_shared<RecordingLink>();
    auto device = MakeDevice(1, link);
    EXPECT_EQ(Utils::GetFwVersion(*device), "3.2.7");
    EXPECT_EQ(device->HardwareVersionInfo().Minor, 30);
    // The same device is asked again, so the expected throw also shows that the earlier text is
    // not served in place of a new read.
    link->versionFails = true;
    EXPECT_THROW(Utils::GetFwVersion(*device), std::runtime_error);
}

TEST(D4XDevice, EveryHandlerGetsEveryMessageUntilItsTokenIsRemoved) {
    auto device = MakeDevice(7);
    std::vector<std::vector<std::uint8_t>> first;
    std::vector<std::vector<std::uint8_t>> second;
    // This token is kept so that the first handler alone can be removed before the third message;
    // the second must go on hearing all three.
    const auto firstToken = device->MessageBReceived.Add(
        [&](const std::shared_ptr<D4XDevice>& sender, const std::vector<std::uint8_t>& message) {
            EXPECT_EQ(sender, device);
            first.push_back(message);
        });
    device->MessageBReceived.Add([&](const std::shared_ptr<D4XDevice>&, const std::vector<std::uint8_t>& message) {
        second.push_back(message);
    });

    device->MessageBReceived.Raise(device, {0x0A, 1});
    device->MessageBReceived.Raise(device, {0x05, 2});
    device->MessageBReceived.Remove(firstToken);
    device->MessageBReceived.Raise(device, {0xE0, 3});

    EXPECT_EQ(first, (std::vector<std::vector<std::uint8_t>>{{0x0A, 1}, {0x05, 2}}));
    EXPECT_EQ(second, (std::vector<std::vector<std::uint8_t>>{{0x0A, 1}, {0x05, 2}, {0xE0, 3}}));
}

TEST_F(AccessoryBus, ArrivalsAndRemovalsAreRaisedOnTheComponentThreadInOrderWithTheSameObject) {
    std::vector<std::string> events;
    std::shared_ptr<D4XDevice> arrived;
    addedTokens.push_back(D4XDevice::D4XDeviceAdded().Add([&](const std::shared_ptr<D4XDevice>& device) {
        events.push_back("added " + std::to_string(device->InstanceId()));
        arrived = device;
    }));
    removedTokens.push_back(D4XDevice::D4XDeviceRemoved().Add([&](const std::shared_ptr<D4XDevice>& device) {
        events.push_back("removed " + std::to_string(device->InstanceId()));
        EXPECT_EQ(device, arrived);
    }));
    // Runs whatever attaching the handlers queued, so the next RunAll covers only the three
    // reports below.
    backend->RunAll();

    auto device = MakeDevice(1);
    auto returned = MakeDevice(2);
    // Device 1 leaves before its arrival has been raised. Both events must still be heard, the
    // arrival first.
    D4XDeviceBus::Instance().ReportArrival(device);
    D4XDeviceBus::Instance().ReportRemoval(device);
    D4XDeviceBus::Instance().ReportArrival(returned);
    EXPECT_TRUE(events.empty()) << "raised outside the component's thread";
    backend->RunAll();

    EXPECT_EQ(events, (std::vector<std::string>{"added 1", "removed 1", "added 2"}));
    // Shared pointers compare by address, so the list must hold the very object that was reported.
    EXPECT_EQ(D4XDeviceBus::Instance().Connected(), std::vector{returned});
}

TEST_F(AccessoryBus, ANewArrivalHandlerHearsOfEveryControllerOnceWhereverItsAttachmentFalls) {
    // Where the attachment falls among the arrivals the backend reported: before, between
    // the report and its raising, after.
    enum class Attach { BeforeReports, BetweenReportAndRaise, AfterRaise };
    for (const auto attach : {Attach::BeforeReports, Attach::BetweenReportAndRaise, Attach::AfterRaise}) {
        // Each pass installs the backend again to start with no connected controllers. Otherwise
        // controllers 1 to 3 of the pass before would be replayed to the new handler.
        SetUp();
        std::vector<std::uint32_t> heard;
        D4XDeviceBus::Instance().ReportArrival(MakeDevice(1));
        // Controller 1 is raised before any handler attaches, so a handler can learn of it only
        // from the replay.
        backend->RunAll();

        if (attach == Attach::BeforeReports) ListenToArrivals(heard);
        D4XDeviceBus::Instance().ReportArrival(MakeDevice(2));
        // Controller 2 is reported but not yet raised, so both the replay and the raise could name
        // it. It must still be heard once.
        if (attach == Attach::BetweenReportAndRaise) ListenToArrivals(heard);
        backend->RunAll();
        if (attach == Attach::AfterRaise) ListenToArrivals(heard);
        // Delivers the replay to a handler attached after the raise before controller 3 is
        // reported, which keeps the order 1, 2, 3.
        backend->RunAll();
        D4XDeviceBus::Instance().ReportArrival(MakeDevice(3));
        backend->RunAll();

        EXPECT_EQ(heard, (std::vector<std::uint32_t>{1, 2, 3})) << static_cast<int>(attach);
        TearDown();
        // These tokens are already removed; clearing them keeps a later TearDown from removing
        // them again.
        addedTokens.clear();
    }
}

TEST_F(AccessoryBus, AHandlerRemovedBeforeItsReplayOrAControllerGoneBeforeItHearsNothing) {
    D4XDeviceBus::Instance().ReportArrival(MakeDevice(1));
    backend->RunAll();
    std::vector<std::uint32_t> removedEarly;
    const auto token = D4XDevice::D4XDeviceAdded().Add(
        [&](const std::shared_ptr<D4XDevice>& device) { removedEarly.push_back(device->InstanceId()); });
    // The queue has not run since the handler was added, so its replay of controller 1 must find
    // it gone.
    D4XDevice::D4XDeviceAdded().Remove(token);

    std::vector<std::uint32_t> heard;
    // The removal is reported before the second handler attaches, but the queue runs only after
    // both, so the replay must leave controller 1 out.
    D4XDeviceBus::Instance().ReportRemoval(D4XDeviceBus::Instance().Connected().front());
    ListenToArrivals(heard);
    backend->RunAll();

    EXPECT_TRUE(removedEarly.empty());
    EXPECT_TRUE(heard.empty()) << "the controller left before the replay ran";
}

TEST_F(AccessoryBus, AHandlerAttachedInsideAnArrivalHearsThatControllerOnce) {
    std::vector<std::uint32_t> inner;
    addedTokens.push_back(D4XDevice::D4XDeviceAdded().Add([&](const std::shared_ptr<D4XDevice>&) {
        // The outer token is stored once Add returns, so the size is 1 when controller 5 is raised
        // and 2 after the inner handler is added. For controller 6 this returns early instead of
        // attaching another.
        if (addedTokens.size() > 1) return;
        ListenToArrivals(inner);
    }));
    backend->RunAll();
    D4XDeviceBus::Instance().ReportArrival(MakeDevice(5));
    backend->RunAll();
    D4XDeviceBus::Instance().ReportArrival(MakeDevice(6));
    backend->RunAll();

    EXPECT_EQ(inner, (std::vector<std::uint32_t>{5, 6}));
}

TEST_F(AccessoryBus, ANewBackendStartsWithNoControllersAndDropsTheOldOnesPendingReports) {
    D4XDeviceBus::Instance().ReportArrival(MakeDevice(1));
    backend->RunAll();
    D4XDeviceBus::Instance().ReportArrival(MakeDevice(2));
    auto next = std::make_shared<QueuedBackend>();
    D4XDeviceBus::Instance().SetBackend(next);
    // Controller 1 was connected and controller 2 still queued when the backend changed. Running
    // the old queue now must not bring controller 2 into the new list.
    backend->RunAll();

    EXPECT_TRUE(D4XDeviceBus::Instance().Connected().empty());
}
