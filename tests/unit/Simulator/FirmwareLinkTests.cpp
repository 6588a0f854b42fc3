/*
 * Tests the firmware link of a simulated controller: messages of type 15 that begin with 0xF0
 * reach its boot code, whose frames come back in messages that begin with 0xF1. The tests follow
 * an update from connecting through blocks and resets to the return under a new instance id, and
 * check which keys, layouts and versions belong to a product id. FirmwareLinkRig records arrivals,
 * departures and messages and talks to the newest device object. After a reset the clock must pass
 * FirmwareResetDowntime before a test can connect again.
 */
#include "Checksums/FirmwareKey.h"
#include "Package/PackageFormat.h"
#include "Platform/Accessory/D4XDeviceAddedEvent.h"
#include "Platform/GamingInput/RawGameController.h"
#include "Simulator/BootCode/BootBlock.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/FirmwareLink.h"
#include "Simulator/Controllers/Simulator.h"
#include "SimulatorRig.h"
#include "fixtures/HangLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Simulator::BootCode::FlashMemory;
using Dravin::Simulator::Controllers::Delivery;
using Dravin::Simulator::Controllers::FindControllerModel;
using Dravin::Simulator::Controllers::FirmwareKeysFor;
using Dravin::Simulator::Controllers::FirmwareLinkConfigFor;
using Dravin::Simulator::Controllers::FirmwareResetDowntime;
using Dravin::Simulator::Controllers::SimulatedController;
using Dravin::Simulator::Controllers::Simulator;
using Dravin::Simulator::Controllers::UpdatesDongle;
using Dravin::Testing::FirmwareLinkHost;
using Dravin::Testing::HangLimit;
using Dravin::Testing::ManualTimeScope;
using Dravin::Testing::Padded;
using Bytes = std::vector<std::uint8_t>;
namespace BootBlock = Dravin::Simulator::BootCode::BootBlock;
namespace HeadKind = Quorbel::Package::PackageFormat::HeadKind;

namespace {

// The PID texts of the sample packages, from which the package tool derives their keys.
const std::vector<std::string> samplePackagePids{
    "WB_PQ4203_DV",    "WB_PQ4203_DG",    "WB_PQ4203_U_DV", "WB_PQ4203_U_DG",  "CEDAR_PRO",
    "WB_BIRCHPRO_AIR", "WB_PQ4201",       "WB_PQ4200",      "WB_Maple_1000hz", "WB_MAPLE_SURGE",
    "ROWANLITE_PLUS",  "KR_BIRCH_PRO_DV", "KR_BIRCH_PRO_DG"};

// The tests tell packages apart by this number, so the texts they compare must give different
// keys.
std::uint16_t KeyOf(const std::string& pid) {
    return Quorbel::Checksums::deriveFirmwareKey(Quorbel::Checksums::keyMaterialFromText(pid));
}

// The first frame of a block, as the host's library writes it: 4A 0A 01 34 and 52 bytes.
Bytes FirmwareLinkMessageOfFirstFrame() {
    // Four bytes of link header, then the frame: 0x34 is 52, the number of bytes behind the eight
    // written here, which makes 60. The resize below fills only what it adds, so these eight stay
    // as they are.
    Bytes message{0xF0, 0x00, 0x00, 0x00, 0x4A, 0x0A, 0x01, 0x34};
    message.resize(D4XDevice::MessageLength, 0x5A);
    return message;
}

// One pumped controller with the host's side of its firmware link: every device object it
// arrives as is listened to, and blocks go out and come back as the upgrade library frames them.
class FirmwareLinkRig {
public:
    // On return the first arrival has already been applied: events holds "+1" and devices one
    // object, which Device and the link commands rely on.
    explicit FirmwareLinkRig(std::uint16_t productId = 0x1101, bool startInBootMode = false)
        : simulator(Delivery::Pump), controller(simulator.AddController(FindControllerModel("RowanPro"))) {
        // Added before the plug, or the first arrival would be missed. Each device object gets its
        // own message handler because a controller comes back from a reset as a new object, and a
        // handler on the old one would hear nothing from it.
        added_ = D4XDevice::D4XDeviceAdded().Add([this](const std::shared_ptr<D4XDevice>& device) {
            events.push_back("+" + std::to_string(device->InstanceId()));
            devices.push_back(device);
            device->MessageBReceived.Add(
                [this](const std::shared_ptr<D4XDevice>&, const Bytes& message) { received.push_back(message); });
        });
        removed_ = D4XDevice::D4XDeviceRemoved().Add([this](const std::shared_ptr<D4XDevice>& device) {
            // The object stays in devices after it has left, so a test can still try to send to
            // it.
            events.push_back("-" + std::to_string(device->InstanceId()));
        });
        // Product id and boot mode are set before the plug, so the first arrival already shows
        // them.
        controller->SetProductId(productId);
        if (startInBootMode) controller->StartInBootMode();
        simulator.Plug(controller);
        Pump();
    }
    // The two events belong to D4XDevice and not to the rig. Their handlers hold this, so they
    // must be gone before the rig is.
    ~FirmwareLinkRig() {
        D4XDevice::D4XDeviceAdded().Remove(added_);
        D4XDevice::D4XDeviceRemoved().Remove(removed_);
    }

    // Runs what is due now without moving the clock.
    void Pump() { time.Timers().Advance({}); }
    // The latest arrival, also while the controller is away. Between a reset and the return this
    // is the object whose handle is no longer valid.
    std::shared_ptr<D4XDevice> Device() const { return devices.back(); }

    // Opens a session with the boot code. It is needed again after a reset or a new product id,
    // before the next command.
    void Connect() { link.Connect(Device()); }
    BootBlock::Block Command(std::uint8_t command, std::uint32_t first = 0) {
        return link.Command(Device(), command, first);
    }
    std::int32_t DeviceInfoStatus(std::uint16_t key) { return link.DeviceInfoStatus(Device(), key); }

    // Comes first among the members so that it is built before and destroyed after the link and
    // the simulator, whose work runs on its timers.
    ManualTimeScope time;
    FirmwareLinkHost link{time};
    Simulator simulator;
    std::shared_ptr<SimulatedController> controller;
    // "+" or "-" and the instance id, in the order in which the host hears of them: "+1", "-1",
    // "+2" is one reset and return.
    std::vector<std::string> events;
    std::vector<std::shared_ptr<D4XDevice>> devices;
    // Messages from all device objects together. Tests clear it before a step whose answers they
    // want to see alone.
    std::vector<Bytes> received;

private:
    Dravin::Architecture::Event::EventToken added_;
    Dravin::Architecture::Event::EventToken removed_;
};

}  // namespace

TEST(SimulatedFirmwareLink, AHostLinkMessageReachesTheBootCodeWhoseFramesComeBackAsF1MessagesOnTheControllersThread) {
    // Before the simulator, so they outlive its threads.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Bytes> messages;
    std::vector<std::thread::id> threads;
    Simulator simulator(Delivery::Threads);
    auto controller = simulator.AddController(FindControllerModel("RowanPro"));
    simulator.Plug(controller);
    // Runs on the controller's thread while the test waits on another, so both lists are filled
    // under the mutex and the waiting thread is woken only when the message and its thread id are
    // in.
    controller->Device()->MessageBReceived.Add([&](const std::shared_ptr<D4XDevice>&, const Bytes& message) {
        std::lock_guard lock(mutex);
        messages.push_back(message);
        threads.push_back(std::this_thread::get_id());
        arrived.notify_all();
    });

    // Not link messages: another type, another length, another first byte.
    auto other = FirmwareLinkMessageOfFirstFrame();
    // These three go out before the good message. Had one been taken for a link message, the frame
    // count at the end would be more than 1.
    controller->Device()->SendMessage(other, 9);
    controller->Device()->SendMessage(std::span(other).first(59), 15);
    other[0] = 0xF1;
    controller->Device()->SendMessage(other, 15);
    controller->Device()->SendMessage(FirmwareLinkMessageOfFirstFrame(), 15);

    // Held to the end of the test, so the lists can be read below; only the wait gives it up for a
    // time.
    std::unique_lock lock(mutex);
    // The condition is tested before waiting, so an answer that is already there is not missed. If
    // none comes within HangLimit, the wait just ends and the size check reports it.
    arrived.wait_for(lock, HangLimit, [&] { return !messages.empty(); });
    ASSERT_EQ(messages.size(), 1u);
    // The answer names the frame it is for: 0x4C in place of 0x4A, then the same 0A 01, and zeros
    // up to the message length.
    Bytes ack{0xF1, 0x00, 0x00, 0x00, 0x4C, 0x0A, 0x01};
    ack.resize(D4XDevice::MessageLength, 0);
    EXPECT_EQ(messages[0], ack);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(controller->Firmware()->Boot().linkStats().framesReceived, 1);
}

TEST(SimulatedFirmwareLink, InPumpModeTheBootCodeAnswersOnlyWhenPumpedNeverInsideTheSend) {
    FirmwareLinkRig rig;
    rig.received.clear();
    rig.Device()->SendMessage(FirmwareLinkMessageOfFirstFrame(), 15);
    // The send only queues the message. Nothing has come back, and the boot code has not even
    // counted a frame.
    EXPECT_TRUE(rig.received.empty());
    EXPECT_EQ(rig.controller->Firmware()->Boot().linkStats().framesReceived, 0);
    rig.Pump();
    ASSERT_EQ(rig.received.size(), 1u);
    EXPECT_EQ(Bytes(rig.received[0].begin(), rig.received[0].begin() + 7),
              (Bytes{0xF1, 0x00, 0x00, 0x00, 0x4C, 0x0A, 0x01}));
}

TEST(SimulatedFirmwareLink, AResetIsAcknowledgedThenReenumeratesUnderANewIdAndTheOldObjectsHandleIsInvalid) {
    FirmwareLinkRig rig;
    rig.Connect();
    const auto old = rig.Device();
    rig.Command(BootBlock::Reset);
    // The host's library waits for the answer to the reset block's last frame before it goes on.
    const auto acknowledged = std::any_of(rig.received.begin(), rig.received.end(), [](const Bytes& message) {
        // Byte 6 numbers the frame being answered: 1 for a first frame, 10 for the last of this
        // block. Finding it shows that the block was answered in full before the controller went
        // away.
        return message.size() == D4XDevice::MessageLength && message[0] == 0xF1 && message[4] == 0x4C &&
               message[6] == 10;
    });
    EXPECT_TRUE(acknowledged) << "the reset block was not acknowledged before the controller left";
    EXPECT_EQ(rig.events, (std::vector<std::string>{"+1", "-1"}));
    EXPECT_TRUE(Dravin::Platform::GamingInput::RawGameController::RawGameControllers().empty())
        << "its raw game controller stayed behind";
    try {
        // The kept pointer still refers to a live object, but its handle is dead, so the send
        // throws instead of being lost in silence.
        old->SendMessage(FirmwareLinkMessageOfFirstFrame(), 15);
        ADD_FAILURE() << "the controller took a message right after its reset";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("0x80070006"), std::string::npos) << e.what();
    }

    // One millisecond short of the downtime nothing may have changed; the next one brings the
    // controller back. Together the two steps pin the exact moment.
    rig.time.Timers().Advance(FirmwareResetDowntime - std::chrono::milliseconds{1});
    EXPECT_EQ(rig.events.size(), 2u);
    rig.time.Timers().Advance(std::chrono::milliseconds{1});
    ASSERT_EQ(rig.events, (std::vector<std::string>{"+1", "-1", "+2"}));
    const auto renewed = rig.Device();
    // A different object with the same vendor and product id: the host can recognise the
    // controller by its ids, not by the pointer or the instance id.
    EXPECT_NE(renewed, old);
    EXPECT_EQ(renewed->HardwareVendorId(), old->HardwareVendorId());
    EXPECT_EQ(renewed->HardwareProductId(), old->HardwareProductId());
    const auto raws = Dravin::Platform::GamingInput::RawGameController::RawGameControllers();
    ASSERT_EQ(raws.size(), 1u);
    // The raw game controller was renewed as well and refers to the new instance, 2, instead of
    // the one that left.
    EXPECT_EQ(raws[0]->Identity().AccessoryInstanceId, 2u);
    // The return does not revive the old object, so whoever kept it must change to the new one.
    EXPECT_THROW(old->SendMessage(Bytes{0x09}, 15), std::exception);
    // The boot code is back too: a new session connects.
    rig.Connect();
}

TEST(SimulatedFirmwareLink, AControllerUnpluggedWhileAwayForAResetStaysAwayUntilPluggedAgain) {
    FirmwareLinkRig rig;
    rig.Connect();
    rig.Command(BootBlock::Reset);
    // The device has already left, so this adds no second "-1". Its effect is that the pending
    // return no longer happens.
    rig.simulator.Unplug(rig.controller);
    // Twice the downtime, so a return that was still pending would have shown itself.
    rig.time.Timers().Advance(FirmwareResetDowntime * 2);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"+1", "-1"}));

    rig.simulator.Plug(rig.controller);
    rig.Pump();
    EXPECT_EQ(rig.events, (std::vector<std::string>{"+1", "-1", "+2"}));
    // The reset came without an upgrade result, and the unplug in between does not change that:
    // the controller is still in boot mode.
    EXPECT_TRUE(rig.controller->InBootMode());
    rig.Connect();
}

TEST(SimulatedFirmwareLink, BackFromAResetBeforeTheResultOnlyTheLinkAnswersAndAfterTheResultTheFlashedVersionShows) {
    struct Case {
        const char* name;
        std::string flashed;  // what the application in the flash begins with
        std::uint16_t build;  // the version the controller then reports
    };
    // The four digits behind "FWVERSION=" become the four hexadecimal digits of the build, so 0999
    // gives 0x0999 and not the number 999. An image without that text leaves the build the
    // controller had before, 0x0152.
    const Case cases[] = {
        {"a sample image", "FWVERSION=0999", 0x0999},
        {"an image without a version", "APPLICATION", 0x0152},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareLinkRig rig;
        rig.Connect();
        rig.Command(BootBlock::Reset);
        rig.time.Timers().Advance(FirmwareResetDowntime);
        ASSERT_EQ(rig.events.size(), 3u);
        EXPECT_TRUE(rig.controller->InBootMode());

        rig.received.clear();
        // Started to show that reports stay silent too: at 8 ms apart, five would be due within
        // the 40 ms below.
        rig.controller->StartInputReports(std::chrono::milliseconds{8});
        rig.Device()->SendMessage(Padded({0x09}), 15);
        rig.Device()->SendMessage(Padded({0x0B}), 15);
        rig.Device()->SendMessage(Padded({0x07, 0x03}), 15);
        rig.time.Timers().Advance(std::chrono::milliseconds{40});
        EXPECT_TRUE(rig.received.empty()) << "a controller in boot mode answered";
        // The command 0x07 0x03 was one of those sent. The slot still being 1 shows that it was
        // ignored, not carried out without an answer.
        EXPECT_EQ(rig.controller->State().SelectedSlot, 1);

        // Puts the start of the application straight into the flash at 0x60000 instead of sending
        // it in blocks; the version is taken from there once the update ends.
        rig.controller->Firmware()->Boot().editFlash(
            [&](FlashMemory& flash) { flash.load(0x60000, Bytes(c.flashed.begin(), c.flashed.end())); });
        rig.Connect();
        // The order matters. The result block ends the update and the reset after it starts the
        // application; the reset further up, without a result before it, came back in boot mode.
        rig.Command(BootBlock::UpgradeResult);
        rig.Command(BootBlock::Reset);
        rig.time.Timers().Advance(FirmwareResetDowntime);
        ASSERT_EQ(rig.events, (std::vector<std::string>{"+1", "-1", "+2", "-2", "+3"}));
        EXPECT_FALSE(rig.controller->InBootMode());
        EXPECT_EQ(rig.Device()->FirmwareVersionInfo().Build, c.build);
        rig.received.clear();
        // The same command that got no answer in boot mode is answered now.
        rig.Device()->SendMessage(Padded({0x0B}), 15);
        rig.Pump();
        EXPECT_EQ(rig.received, std::vector<Bytes>{Padded({0x0C, 0x01})});
    }
}

TEST(SimulatedFirmwareLink, EachModeGetsTheLayoutAndOnlyTheKeyOfThePackageTheCatalogueUpdatesItWith) {
    struct Case {
        std::uint16_t productId;
        const char* pid;  // null: the model has no package
        std::uint16_t headKind;
        bool dongle;
    };
    // RowanPro: each edition's wired id, then its id through the dongle.
    std::vector<Case> cases;
    // Twelve wired ids, 0x1101 to 0x1117, each followed by its dongle id: 0x1105 goes with 0x1106.
    for (std::uint16_t wired = 0x1101; wired < 0x1119; wired += 2) {
        // Nocturne and Cindervale take the U packages.
        const bool u = wired == 0x1105 || wired == 0x1109;
        cases.push_back({wired, u ? "WB_PQ4203_U_DV" : "WB_PQ4203_DV", HeadKind::Triple, false});
        // The sum is an int, and the braces do not allow it to be narrowed without the cast.
        cases.push_back(
            {static_cast<std::uint16_t>(wired + 1), u ? "WB_PQ4203_U_DG" : "WB_PQ4203_DG", HeadKind::Plain, true});
    }
    // Outside the RowanPro, odd and even tell nothing about the dongle: 0x1302 is even and updates
    // the controller itself. So each id has its expectation written out.
    const Case others[] = {
        {0x1201, "CEDAR_PRO", HeadKind::Triple, false},
        {0x1301, "WB_BIRCHPRO_AIR", HeadKind::Triple, false},
        {0x1302, "WB_BIRCHPRO_AIR", HeadKind::Triple, false},
        {0x1303, "WB_BIRCHPRO_AIR", HeadKind::Triple, false},
        {0x1401, "WB_PQ4201", HeadKind::Plain, false},
        {0x140B, "WB_PQ4201", HeadKind::Plain, false},
        {0x140C, "WB_PQ4200", HeadKind::Triple, false},
        {0x1601, "WB_Maple_1000hz", HeadKind::Plain, false},
        {0x1602, "WB_MAPLE_SURGE", HeadKind::Plain, false},
        {0x1801, "ROWANLITE_PLUS", HeadKind::Plain, false},
        {0x1901, "KR_BIRCH_PRO_DV", HeadKind::Triple, false},
        {0x1902, "KR_BIRCH_PRO_DG", HeadKind::Plain, true},
        {0x1903, "KR_BIRCH_PRO_DV", HeadKind::Triple, false},
        {0x1904, "KR_BIRCH_PRO_DG", HeadKind::Plain, true},
        // Birch and the unsupported controllers.
        {0x1701, nullptr, HeadKind::Plain, false},
        {0x1708, nullptr, HeadKind::Plain, false},
        {0x1501, nullptr, HeadKind::Plain, false},
        {0x1520, nullptr, HeadKind::Plain, false},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.productId);
        const auto config = FirmwareLinkConfigFor(c.productId);
        EXPECT_EQ(config.layout.directoryMode, 1);
        for (const auto& entry : config.layout.directory) EXPECT_EQ(entry.kind, c.headKind);
        EXPECT_TRUE(config.threadedDelivery);
        EXPECT_EQ(UpdatesDongle(c.productId), c.dongle);
        // A model without a package has one key as well. It must not be 0, and the loop below
        // shows that it fits none of the sample packages.
        ASSERT_EQ(config.acceptedKeys.size(), 1u);
        const auto accepted = config.acceptedKeys[0];
        EXPECT_NE(accepted, 0) << "takes the packages without a key";
        for (const auto& pid : samplePackagePids) {
            // Tried against all sample keys, so a key that also took another model's package would
            // be found. The null test comes first because a std::string must not be compared with
            // a null pointer.
            EXPECT_EQ(accepted == KeyOf(pid), c.pid != nullptr && pid == c.pid) << pid;
        }
        // Without keys the list is not empty but holds the single key 0.
        EXPECT_EQ(FirmwareKeysFor(c.productId, true), std::vector<std::uint16_t>{0});
    }
}

TEST(SimulatedFirmwareLink, TheBootCodeRefusesAnotherModelsKeyAndKeyZeroUnlessKeylessAndThenItsOwnKey) {
    FirmwareLinkRig rig(0x1101);
    // As a signed number this is -3. The cast is needed because the literal itself is unsigned and
    // the status is compared as signed.
    const auto refused = static_cast<std::int32_t>(0xFFFFFFFD);
    rig.Connect();
    EXPECT_EQ(rig.DeviceInfoStatus(KeyOf("WB_PQ4203_DV")), 0);
    EXPECT_EQ(rig.DeviceInfoStatus(KeyOf("WB_PQ4203_DG")), refused) << "the dongle's package";
    EXPECT_EQ(rig.DeviceInfoStatus(KeyOf("CEDAR_PRO")), refused);
    EXPECT_EQ(rig.DeviceInfoStatus(0), refused);

    // Works on the running session, with no new Connect: key 0 is taken from now on, and the
    // model's own key is refused.
    rig.controller->SetKeylessBootCode(true);
    EXPECT_EQ(rig.DeviceInfoStatus(0), 0);
    EXPECT_EQ(rig.DeviceInfoStatus(KeyOf("WB_PQ4203_DV")), refused);

    // A new product id is a new boot code, key-less too.
    rig.controller->SetProductId(0x1102);
    // The session belonged to the former boot code, so the new one needs its own.
    rig.Connect();
    EXPECT_EQ(rig.DeviceInfoStatus(0), 0);
    EXPECT_EQ(rig.DeviceInfoStatus(KeyOf("WB_PQ4203_DG")), refused);
    // Back to keys, and the one accepted is now that of 0x1102. It is the dongle's package, which
    // was refused while the id was 0x1101.
    rig.controller->SetKeylessBootCode(false);
    EXPECT_EQ(rig.DeviceInfoStatus(KeyOf("WB_PQ4203_DG")), 0);
    EXPECT_EQ(rig.DeviceInfoStatus(0), refused);
}

TEST(SimulatedFirmwareLink, AnUpdateThroughTheDongleChangesTheDonglesVersionAndLeavesTheControllers) {
    struct Case {
        std::uint16_t productId;
        const char* firmware;
        const char* dongle;
    };
    // The same image says 0999 each time. Under the wired id 0x1101 it changes the firmware and
    // leaves the dongle at 0100; under the two dongle ids the firmware stays at 0152 and the
    // dongle changes.
    const Case cases[] = {{0x1101, "0999", "0100"}, {0x1102, "0152", "0999"}, {0x110A, "0152", "0999"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.productId);
        FirmwareLinkRig rig(c.productId);
        // A start value that differs from both the image's version and the firmware's, so that a
        // change to the wrong one shows.
        rig.controller->Update([](auto& state) { state.DongleDigits = "0100"; });
        const std::string flashed = "FWVERSION=0999";
        rig.controller->Firmware()->Boot().editFlash(
            [&](FlashMemory& flash) { flash.load(0x60000, Bytes(flashed.begin(), flashed.end())); });
        rig.Connect();
        rig.Command(BootBlock::UpgradeResult);
        rig.Command(BootBlock::Reset);
        rig.time.Timers().Advance(FirmwareResetDowntime);
        // One reset is enough here. The boot code takes the result block from a controller in
        // normal mode too, so there is one departure and one return.
        ASSERT_EQ(rig.events.size(), 3u);
        EXPECT_EQ(rig.controller->State().FirmwareDigits, c.firmware);
        EXPECT_EQ(rig.controller->State().DongleDigits, c.dongle);
    }
}

TEST(SimulatedFirmwareLink, AControllerStartedInBootModeAnswersOnlyItsLinkUntilAnUpdateEnds) {
    FirmwareLinkRig rig(0x1101, true);
    EXPECT_TRUE(rig.controller->InBootMode());
    rig.controller->StartInputReports(std::chrono::milliseconds{8});
    for (const auto& command : {Padded({0x09}), Padded({0x0B}), Padded({0xF3})}) rig.Device()->SendMessage(command, 15);
    rig.time.Timers().Advance(std::chrono::milliseconds{40});
    EXPECT_TRUE(rig.received.empty()) << "a controller in boot mode answered or reported";

    // Still in boot mode after a replug: nothing ended the update.
    rig.simulator.Unplug(rig.controller);
    // No pump between unplug and plug: the single Pump below applies the departure and the new
    // arrival in order.
    rig.simulator.Plug(rig.controller);
    rig.Pump();
    EXPECT_TRUE(rig.controller->InBootMode());

    rig.Connect();
    // Connecting alone sends link messages. This shows the counter running before it is expected
    // to be zero on the next connection.
    EXPECT_GT(rig.controller->LinkMessagesThisConnection(), 0u);
    rig.Command(BootBlock::UpgradeResult);
    rig.Command(BootBlock::Reset);
    rig.time.Timers().Advance(FirmwareResetDowntime);
    // The second arrival comes from the replug, the third from the reset that ended the update.
    ASSERT_EQ(rig.events, (std::vector<std::string>{"+1", "-1", "+2", "-2", "+3"}));
    EXPECT_FALSE(rig.controller->InBootMode());
    EXPECT_EQ(rig.controller->LinkMessagesThisConnection(), 0u) << "counted over the connection before";
    rig.received.clear();
    rig.Device()->SendMessage(Padded({0x0B}), 15);
    rig.Pump();
    EXPECT_EQ(rig.received, std::vector<Bytes>{Padded({0x0C, 0x01})});
}
