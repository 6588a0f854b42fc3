/*
 * Checks how device filters, watchers, raw controllers and accessory devices behave when the
 * platform's event thread is replaced by a queue that the test drains by hand. The fixture
 * installs one queue as the backend of both buses. A test reports arrivals, updates or removals to
 * a bus, calls RunAll to let the queued jobs deliver them, and compares what the listeners
 * recorded; several tests also look before RunAll, to prove that nothing is delivered inside the
 * reporting call. The buses are reached through process-wide instances, so the fixture takes its
 * backend out again when a test ends.
 */
#include "Platform/Accessory/D4XDevice.h"
#include "Platform/Accessory/D4XDeviceBus.h"
#include "Platform/GamingInput/DeviceInformation.h"
#include "Platform/GamingInput/DeviceWatcher.h"
#include "Platform/GamingInput/GameInputBus.h"
#include "Platform/GamingInput/Gamepad.h"
#include "Platform/GamingInput/HidInterfaceFilter.h"
#include "Platform/GamingInput/RawGameController.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Platform::Accessory::D4XDeviceBus;
using Dravin::Platform::Accessory::D4XDeviceIdentity;
using Dravin::Platform::Accessory::GameControllerVersionInfo;
using Dravin::Platform::Accessory::IAccessoryBackend;
using Dravin::Platform::Accessory::ID4XDeviceLink;
using Dravin::Platform::GamingInput::DeviceInformation;
using Dravin::Platform::GamingInput::DeviceInformationUpdate;
using Dravin::Platform::GamingInput::DeviceWatcher;
using Dravin::Platform::GamingInput::GameInputBus;
using Dravin::Platform::GamingInput::Gamepad;
using Dravin::Platform::GamingInput::GamepadVibration;
using Dravin::Platform::GamingInput::HidInterface;
using Dravin::Platform::GamingInput::HidInterfaceFilter;
using Dravin::Platform::GamingInput::IGameInputBackend;
using Dravin::Platform::GamingInput::IRawGameControllerLink;
using Dravin::Platform::GamingInput::RawGameController;
using Dravin::Platform::GamingInput::RawGameControllerIdentity;

namespace {

// The filter syntax takes ids in decimal only, so the vendor is written as 14975, which is the
// 0x3A7F passed to Hid below for interfaces that should match.
constexpr const char* hidWatcherFilter =
    R"(System.Devices.InterfaceClassGuid:="{4D1E55B2-F16F-11CF-88CB-001111000030}" AND System.DeviceInterface.Hid.VendorId:=14975)";

// The id is built from all three arguments, so equal arguments give an equal id and a test can
// name an interface again by repeating the call. Hid(0x3A7F, 0x1101) gives an id containing
// VID_3A7F&PID_1101 and 7&2b1c1; changing the product or the instance gives a different interface.
HidInterface Hid(std::uint16_t vendorId, std::uint16_t productId, int instance = 1) {
    // The doubled braces around the class GUID are fmt escapes for single ones; with single braces
    // fmt would take the GUID for a replacement field.
    return {fmt::format(
                R"(\\?\HID#VID_{0:04X}&PID_{1:04X}&IG_00#7&2b1c{2:X}&0&0000#{{4d1e55b2-f16f-11cf-88cb-001111000030}})",
                vendorId, productId, instance),
            "pad", vendorId, productId};
}

// The game-input event thread as a queue the test runs; it can refuse to watch.
class QueuedGameInput final : public IGameInputBackend, public IAccessoryBackend {
public:
    // Nothing runs here: the job waits until the test calls RunAll, which makes the moment of
    // delivery visible to the test. The queue has no lock, so posting and draining belong on the
    // test's own thread.
    void Post(std::function<void()> job) override { jobs_.push_back(std::move(job)); }
    void StartDeviceWatcher() override {
        if (watcherFails) throw std::runtime_error("no HID watching here");
    }
    // Runs jobs in posting order until none are left, including those that a running job posts.
    void RunAll() {
        while (!jobs_.empty()) {
            // The job is moved out and popped before it is called, so a job that posts another
            // can't disturb the one being run, and a job that throws is not run again by the next
            // RunAll.
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            job();
        }
    }

    // While true, StartDeviceWatcher throws; a test can flip it between two calls to Start on the
    // same watcher.
    bool watcherFails = false;

private:
    std::deque<std::function<void()>> jobs_;
};

// Installs the queue as the game input's (and the accessory component's) backend.
class GameInputTest : public ::testing::Test {
protected:
    // The backend member has its initialiser run before this body, so both buses receive a live
    // queue.
    GameInputTest() {
        GameInputBus::Instance().SetBackend(backend);
        D4XDeviceBus::Instance().SetBackend(backend);
    }
    ~GameInputTest() override {
        GameInputBus::Instance().SetBackend(nullptr);
        D4XDeviceBus::Instance().SetBackend(nullptr);
    }

    std::shared_ptr<QueuedGameInput> backend = std::make_shared<QueuedGameInput>();
};

// What a watcher reported, in order.
struct WatcherLog {
    // The handlers capture this and are not removed again, so the log has to stay at its address
    // for as long as the watcher can raise events. Attach it before Start to miss nothing. Each
    // entry is a sign and the id: + for added, ~ for updated, - for removed.
    explicit WatcherLog(const std::shared_ptr<DeviceWatcher>& watcher) {
        watcher->Added.Add([this](const std::shared_ptr<DeviceWatcher>&, const DeviceInformation& information) {
            events.push_back("+" + information.Id);
        });
        watcher->Updated.Add([this](const std::shared_ptr<DeviceWatcher>&, const DeviceInformationUpdate& update) {
            events.push_back("~" + update.Id);
        });
        watcher->Removed.Add([this](const std::shared_ptr<DeviceWatcher>&, const DeviceInformationUpdate& update) {
            events.push_back("-" + update.Id);
        });
    }
    std::vector<std::string> events;
};

// Keeps each vibration it is given, in order, so a test can compare the whole sequence and not
// just the last setting.
class RecordingMotors final : public IRawGameControllerLink {
public:
    void SetVibration(const GamepadVibration& vibration) override { set.push_back(vibration); }
    std::vector<GamepadVibration> set;
};

// Lets a D4XDevice be built where only its identity matters: messages are dropped and both
// versions are default values.
class SilentLink final : public ID4XDeviceLink {
public:
    void SendMessage(std::span<const std::uint8_t>, std::uint8_t) override {}
    GameControllerVersionInfo FirmwareVersionInfo() const override { return {}; }
    GameControllerVersionInfo HardwareVersionInfo() const override { return {}; }
};

}  // namespace

// A clause restricts only what it names, and all clauses joined by AND must hold. With ProductId
// 8449, which is 0x2101, the interface 0x3A7F/0x2101 is selected while 0x3A7F/0x1101 fails on the
// product alone. The later rows show that the case of the GUID and of the word "and" doesn't
// matter, that spaces may surround :=, and that a filter without a class clause can still select.
TEST(HidInterfaceFilter, SelectsByClassVendorAndProductAsTheFilterSays) {
    const auto productFilter = std::string(hidWatcherFilter) + " AND System.DeviceInterface.Hid.ProductId:=8449";
    const struct {
        std::string filter;
        HidInterface hid;
        bool selects;
    } cases[] = {
        {hidWatcherFilter, Hid(0x3A7F, 0x1101), true},
        {hidWatcherFilter, Hid(0x045E, 0x1101), false},
        {productFilter, Hid(0x3A7F, 0x2101), true},
        {productFilter, Hid(0x3A7F, 0x1101), false},
        {R"(System.Devices.InterfaceClassGuid:="{4d1e55b2-f16f-11cf-88cb-001111000030}" and System.DeviceInterface.Hid.VendorId:=14975)",
         Hid(0x3A7F, 0x1101), true},
        {R"(System.Devices.InterfaceClassGuid:="{00000000-0000-0000-0000-000000000000}")", Hid(0x3A7F, 0x1101), false},
        {"System.DeviceInterface.Hid.VendorId := 14975", Hid(0x3A7F, 0x1101), true},
    };
    for (const auto& c : cases) EXPECT_EQ(HidInterfaceFilter::Parse(c.filter).Selects(c.hid), c.selects) << c.filter;
}

// The messages are compared in full, so rewording one in the parser means changing it here. Among
// the edges are 65536, one more than a 16-bit id can hold, and a trailing " AND ", which leaves an
// empty last clause that is refused rather than ignored.
TEST(HidInterfaceFilter, RefusesWhatItCannotReadSayingWhat) {
    const std::pair<std::string, std::string> cases[] = {
        {"System.DeviceInterface.Hid.VendorId=14975",
         R"(the device filter "System.DeviceInterface.Hid.VendorId=14975" has "System.DeviceInterface.Hid.VendorId=14975", which is not of the form Property:=Value)"},
        {"System.DeviceInterface.Hid.VendorId:=0x3A7F",
         R"(the device filter "System.DeviceInterface.Hid.VendorId:=0x3A7F" has "0x3A7F" where a decimal id from 0 to 65535 belongs)"},
        {"System.DeviceInterface.Hid.ProductId:=65536",
         R"(the device filter "System.DeviceInterface.Hid.ProductId:=65536" has "65536" where a decimal id from 0 to 65535 belongs)"},
        {"System.Devices.InterfaceClassGuid:={4D1E55B2-F16F-11CF-88CB-001111000030}",
         R"(the device filter "System.Devices.InterfaceClassGuid:={4D1E55B2-F16F-11CF-88CB-001111000030}" gives the interface class without double quotes)"},
        {"System.ItemNameDisplay:=pad",
         R"(the device filter "System.ItemNameDisplay:=pad" asks for the property "System.ItemNameDisplay", which a HID interface watcher does not know)"},
        {std::string(hidWatcherFilter) + " AND ", std::string(R"(the device filter ")") + hidWatcherFilter +
                                                      R"( AND " has "", which is not of the form Property:=Value)"},
    };
    for (const auto& [filter, failure] : cases) {
        try {
            HidInterfaceFilter::Parse(filter);
            ADD_FAILURE() << "accepted " << filter;
        } catch (const std::invalid_argument& e) {
            // One side is a std::string, so this compares the text and not the pointers.
            EXPECT_EQ(e.what(), failure);
        }
    }
    // A bad filter is reported when the watcher is created, before any Start.
    EXPECT_THROW(DeviceInformation::CreateWatcher("nonsense"), std::invalid_argument);
}

// The watcher hears of the interfaces present first, then of every change, in the order
// reported, and never inside the call that reported it.
TEST_F(GameInputTest, AWatcherEnumeratesThePresentInterfacesThenFollowsChangesInOrder) {
    auto& bus = GameInputBus::Instance();
    const auto first = Hid(0x3A7F, 0x1101, 1);
    // Both arrivals are drained before the watcher exists, so it can learn of them only through
    // its enumeration. The second has another vendor and must not show up.
    bus.ReportInterfaceArrival(first);
    bus.ReportInterfaceArrival(Hid(0x045E, 0x0B12, 2));
    backend->RunAll();

    const auto watcher = DeviceInformation::CreateWatcher(hidWatcherFilter);
    WatcherLog log(watcher);
    watcher->Start();
    EXPECT_TRUE(log.events.empty()) << "enumerated inside Start";
    backend->RunAll();
    EXPECT_EQ(log.events, std::vector<std::string>{"+" + first.Id});

    const auto second = Hid(0x3A7F, 0x1201, 3);
    // Same instance as first but product 0x2101 instead of 0x1101, so the id changes too. That is
    // why an update is reported with the old id and the new interface.
    const auto switched = Hid(0x3A7F, 0x2101, 1);
    bus.ReportInterfaceArrival(second);
    bus.ReportInterfaceUpdate(first.Id, switched);
    bus.ReportInterfaceRemoval(second.Id);
    // Neither of these two removals may produce an event: the first interface was never selected
    // by the filter, and the second id is unknown to the bus.
    bus.ReportInterfaceRemoval(Hid(0x045E, 0x0B12, 2).Id);
    bus.ReportInterfaceRemoval("an id never reported");
    EXPECT_EQ(log.events.size(), 1u) << "reported inside the backend's call";
    backend->RunAll();
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"+" + first.Id, "+" + second.Id, "~" + switched.Id, "-" + second.Id}));

    // The update stands: the old id is gone, the new one is what leaves.
    bus.ReportInterfaceRemoval(first.Id);
    // Only this removal matches a known interface, which brings the four events so far to five.
    bus.ReportInterfaceRemoval(switched.Id);
    backend->RunAll();
    EXPECT_EQ(log.events.back(), "-" + switched.Id);
    EXPECT_EQ(log.events.size(), 5u);
}

// A refused Start must leave the watcher as if it had not been started, whereas a successful one
// uses up its only start.
TEST_F(GameInputTest, AWatcherStartsOnceAndCanStartAfterThePlatformRefusedToWatch) {
    GameInputBus::Instance().ReportInterfaceArrival(Hid(0x3A7F, 0x1101));
    const auto watcher = DeviceInformation::CreateWatcher(hidWatcherFilter);
    WatcherLog log(watcher);

    backend->watcherFails = true;
    try {
        watcher->Start();
        ADD_FAILURE() << "started";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no HID watching here");
    }
    // The arrival reported at the top is still queued here, so this drain delivers it while the
    // watcher is not running; the log must stay empty.
    backend->RunAll();
    EXPECT_TRUE(log.events.empty()) << "a watcher that failed to start reported";

    backend->watcherFails = false;
    watcher->Start();
    EXPECT_THROW(watcher->Start(), std::logic_error);
    backend->RunAll();
    // The one event is the enumeration by the successful Start; the refused second call adds none.
    EXPECT_EQ(log.events.size(), 1u) << "a second start enumerated again";
}

TEST_F(GameInputTest, RawControllersArriveAndLeaveOnTheEventThreadAndTheirGamepadDrivesTheMotors) {
    std::vector<std::string> events;
    // These events are static and the handlers refer to the local vector, so the returned tokens
    // are kept to detach them before the vector goes out of scope.
    const auto added = RawGameController::RawGameControllerAdded().Add(
        [&](const std::shared_ptr<RawGameController>& c) { events.push_back("+" + c->DisplayName()); });
    const auto removed = RawGameController::RawGameControllerRemoved().Add(
        [&](const std::shared_ptr<RawGameController>& c) { events.push_back("-" + c->DisplayName()); });
    const auto motors = std::make_shared<RecordingMotors>();
    const auto pad = std::make_shared<RawGameController>(RawGameControllerIdentity{.HardwareVendorId = 0x3A7F,
                                                                                   .HardwareProductId = 0x2101,
                                                                                   .DisplayName = "pad",
                                                                                   .IsGamepad = true,
                                                                                   .AccessoryInstanceId = {}},
                                                         motors);
    const auto wheel = std::make_shared<RawGameController>(RawGameControllerIdentity{.HardwareVendorId = 0x3A7F,
                                                                                     .HardwareProductId = 0x1201,
                                                                                     .DisplayName = "wheel",
                                                                                     .IsGamepad = false,
                                                                                     .AccessoryInstanceId = {}},
                                                           std::make_shared<RecordingMotors>());

    GameInputBus::Instance().ReportControllerArrival(pad);
    GameInputBus::Instance().ReportControllerArrival(wheel);
    EXPECT_TRUE(events.empty() && RawGameController::RawGameControllers().empty());
    backend->RunAll();
    // The elements are shared pointers, so this checks that the list holds the very same objects,
    // in arrival order.
    EXPECT_EQ(RawGameController::RawGameControllers(), (std::vector{pad, wheel}));

    EXPECT_EQ(Gamepad::FromGameController(*wheel), nullptr);
    const auto gamepad = Gamepad::FromGameController(*pad);
    ASSERT_NE(gamepad, nullptr);
    // RightTrigger is left at its default. The empty setting sent next is what ends the vibration,
    // and the link must see both calls, not a merged one.
    const GamepadVibration buzz{.LeftMotor = 0.5, .RightMotor = 1, .LeftTrigger = 0.25};
    gamepad->Vibration(buzz);
    gamepad->Vibration({});
    EXPECT_EQ(motors->set, (std::vector<GamepadVibration>{buzz, {}}));
    EXPECT_EQ(gamepad->Vibration(), GamepadVibration{});

    GameInputBus::Instance().ReportControllerRemoval(pad);
    // A repeated removal is harmless: "-pad" appears once in the events below.
    GameInputBus::Instance().ReportControllerRemoval(pad);
    backend->RunAll();
    EXPECT_EQ(events, (std::vector<std::string>{"+pad", "+wheel", "-pad"}));
    EXPECT_EQ(RawGameController::RawGameControllers(), std::vector{wheel});
    RawGameController::RawGameControllerAdded().Remove(added);
    RawGameController::RawGameControllerRemoved().Remove(removed);
}

// The lookup goes by instance id. Every controller built here has the same vendor and product as
// the device, so 7 finds it while 8 and an absent id find nothing.
TEST_F(GameInputTest, TheAccessoryDeviceOfARawControllerIsTheConnectedOneWithItsInstanceId) {
    const auto device = std::make_shared<D4XDevice>(
        D4XDeviceIdentity{.InstanceId = 7, .HardwareVendorId = 0x3A7F, .HardwareProductId = 0x1101, .Views = {}},
        std::make_shared<SilentLink>());
    D4XDeviceBus::Instance().ReportArrival(device);
    backend->RunAll();
    // The link is null because these controllers are only looked up and never asked to vibrate.
    const auto raw = [](std::optional<std::uint32_t> instanceId) {
        return RawGameController({.HardwareVendorId = 0x3A7F,
                                  .HardwareProductId = 0x1101,
                                  .DisplayName = "pad",
                                  .IsGamepad = true,
                                  .AccessoryInstanceId = instanceId},
                                 nullptr);
    };
    EXPECT_EQ(D4XDevice::FromGameController(raw(7)), device);
    EXPECT_EQ(D4XDevice::FromGameController(raw(8)), nullptr);
    EXPECT_EQ(D4XDevice::FromGameController(raw(std::nullopt)), nullptr) << "a controller in XInput mode";

    // The device itself is still alive through the local pointer, so the null result below comes
    // from the bus having dropped it.
    D4XDeviceBus::Instance().ReportRemoval(device);
    backend->RunAll();
    EXPECT_EQ(D4XDevice::FromGameController(raw(7)), nullptr) << "a device that has gone";
}
