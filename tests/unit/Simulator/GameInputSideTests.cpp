/*
 * Tests what a simulated controller shows on the game input side: its HID interface, its raw
 * controller and the gamepad taken from that. GameInputRig writes these events into one log, so a
 * test advances manual time and compares the log with the order it expects. In normal mode an
 * accessory device stands beside them; in XInput mode there is none, and the product id is
 * another. The tests go through the switch between the modes moment by moment, break it off, and
 * check the vibrations recorded and the dump written from them.
 */
#include "Platform/Accessory/D4XDevice.h"
#include "Platform/Accessory/D4XDeviceBus.h"
#include "Platform/GamingInput/DeviceInformation.h"
#include "Platform/GamingInput/DeviceWatcher.h"
#include "Platform/GamingInput/GameInputBus.h"
#include "Platform/GamingInput/Gamepad.h"
#include "Platform/GamingInput/RawGameController.h"
#include "Simulator/Controllers/ControllerDump.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/Simulator.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Platform::Accessory::D4XDeviceBus;
using Dravin::Platform::GamingInput::DeviceInformation;
using Dravin::Platform::GamingInput::DeviceInformationUpdate;
using Dravin::Platform::GamingInput::DeviceWatcher;
using Dravin::Platform::GamingInput::GameInputBus;
using Dravin::Platform::GamingInput::Gamepad;
using Dravin::Platform::GamingInput::GamepadVibration;
using Dravin::Platform::GamingInput::RawGameController;
using Dravin::Simulator::Controllers::ControllerDump;
using Dravin::Simulator::Controllers::Delivery;
using Dravin::Simulator::Controllers::FindControllerModel;
using Dravin::Simulator::Controllers::SimulatedController;
using Dravin::Simulator::Controllers::Simulator;
using std::chrono::milliseconds;

namespace {

// A pumped simulator with a running HID watcher and handlers on the raw controller events,
// writing one log of the game input as the host sees it: "+raw 1101 @1" (vendor 0x3A7F,
// product id, the accessory device, when FromGameController finds it at the arrival, and
// whether that device is the controller's own), "-raw 1101", "+hid", "~hid", "-hid" with the
// id's product id.
class GameInputRig {
public:
    GameInputRig() {
        added_ = RawGameController::RawGameControllerAdded().Add([this](const std::shared_ptr<RawGameController>& raw) {
            std::string entry = fmt::format("+raw {:04X}", raw->HardwareProductId());
            // Written only when wrong, so ordinary entries stay short and a wrong vendor breaks
            // the comparison.
            if (raw->HardwareVendorId() != 0x3A7F) entry += " wrong vendor";
            // The lookup happens while the arrival is being reported. In XInput mode it finds
            // nothing and the entry ends after the product id.
            if (const auto device = D4XDevice::FromGameController(*raw))
                entry += fmt::format(" @{}", device->InstanceId());
            log.push_back(entry);
        });
        removed_ =
            RawGameController::RawGameControllerRemoved().Add([this](const std::shared_ptr<RawGameController>& raw) {
                log.push_back(fmt::format("-raw {:04X}", raw->HardwareProductId()));
            });
        watcher_->Added.Add([this](const std::shared_ptr<DeviceWatcher>&, const DeviceInformation& information) {
            log.push_back("+hid " + pidOf(information.Id));
        });
        watcher_->Updated.Add([this](const std::shared_ptr<DeviceWatcher>&, const DeviceInformationUpdate& update) {
            log.push_back("~hid " + pidOf(update.Id));
        });
        watcher_->Removed.Add([this](const std::shared_ptr<DeviceWatcher>&, const DeviceInformationUpdate& update) {
            log.push_back("-hid " + pidOf(update.Id));
        });
        // Comes after the handlers are in place and before a test can plug anything, so no
        // interface goes unlogged.
        watcher_->Start();
    }
    // The raw controller events are reached through static functions and outlast the rig, while
    // their handlers hold this.
    ~GameInputRig() {
        RawGameController::RawGameControllerAdded().Remove(added_);
        RawGameController::RawGameControllerRemoved().Remove(removed_);
    }

    std::shared_ptr<SimulatedController> Add(const char* model) {
        return simulator.AddController(FindControllerModel(model));
    }
    void Advance(milliseconds span) { time.Timers().Advance(span); }
    // The log so far, and forgets it.
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    // Built before the simulator and destroyed after it, because the simulator's deliveries run on
    // these timers.
    Dravin::Testing::ManualTimeScope time;
    Simulator simulator{Delivery::Pump};
    std::vector<std::string> log;

private:
    // "PID_2101&" of an id: the part the host reads.
    static std::string pidOf(const std::string& id) {
        // With "PID_" at position p, the digits are at p + 4 to p + 7 and the '&' at p + 8, so the
        // id must be at least p + 9 long. The length is tested before the '&' is looked at. An id
        // of another form gives a text that matches no expected entry.
        const auto at = id.find("PID_");
        if (at == std::string::npos || id.size() < at + 9 || id[at + 8] != '&') return "no PID_ in " + id;
        return id.substr(at + 4, 4);
    }

    // The vendor id is in decimal here: 14975 is 0x3A7F, the vendor the raw controller handler
    // tests for.
    std::shared_ptr<DeviceWatcher> watcher_ = DeviceInformation::CreateWatcher(
        R"(System.Devices.InterfaceClassGuid:="{4D1E55B2-F16F-11CF-88CB-001111000030}" AND System.DeviceInterface.Hid.VendorId:=14975)");
    Dravin::Architecture::Event::EventToken added_;
    Dravin::Architecture::Event::EventToken removed_;
};

using Log = std::vector<std::string>;

}  // namespace

// The raw controller arrives after the accessory device has been applied, so the host finds
// the device it belongs to.
TEST(SimulatedGameInput, APlugShowsTheAccessoryDeviceThenItsRawControllerAndInterfaceAndAnUnplugTakesAllAway) {
    GameInputRig rig;
    const auto rowan = rig.Add("RowanPro");
    const auto wheel = rig.Add("CedarPro");
    // Set before the plug, so the wheel already arrives as something other than a gamepad.
    wheel->SetViews({.RacingWheel = true});
    rig.simulator.Plug(rowan);
    rig.simulator.Plug(wheel);
    EXPECT_TRUE(rig.log.empty()) << "reported inside Plug";
    rig.Advance({});
    // Each controller arrives whole before the next, in the order of the plugs. The "@" numbers
    // show that each raw controller leads to its own accessory device.
    EXPECT_EQ(rig.Take(), (Log{"+hid 1101", "+raw 1101 @1", "+hid 1201", "+raw 1201 @2"}));
    const auto raws = RawGameController::RawGameControllers();
    ASSERT_EQ(raws.size(), 2u);
    EXPECT_EQ(raws[0]->Identity().AccessoryInstanceId, rowan->Device()->InstanceId());
    EXPECT_EQ(raws[0]->DisplayName(), "RowanPro");
    EXPECT_TRUE(raws[0]->Identity().IsGamepad);
    EXPECT_FALSE(raws[1]->Identity().IsGamepad) << "a wheel that is no gamepad";
    EXPECT_FALSE(rowan->InXInputMode());

    rig.simulator.Unplug(rowan);
    rig.Advance({});
    EXPECT_EQ(rig.Take(), (Log{"-raw 1101", "-hid 1101"}));
    EXPECT_EQ(D4XDeviceBus::Instance().Connected().size(), 1u);
    // Unplugged before the arrival was applied: nothing stays behind.
    rig.simulator.Plug(rowan);
    rig.simulator.Unplug(rowan);
    rig.Advance({});
    // Both calls were queued and are applied in turn, so the arrival is still reported. It has no
    // "@" because the accessory device has gone by then.
    EXPECT_EQ(rig.Take(), (Log{"+hid 1101", "+raw 1101", "-raw 1101", "-hid 1101"}));
    // Compares pointers: the wheel's raw controller is still the same object, untouched by the
    // other controller's coming and going.
    EXPECT_EQ(RawGameController::RawGameControllers(), std::vector{raws[1]});
}

TEST(SimulatedGameInput, ASwitchIntoXInputModeTakesTheControllerAwayUpdatesItsInterfaceThenBringsItBack) {
    GameInputRig rig;
    const auto rowan = rig.Add("RowanPro");
    rig.simulator.Plug(rowan);
    rig.Advance(milliseconds{10});
    rig.Take();
    std::vector<std::string> accessory;
    // The rig's log leaves out accessory devices, so their departures are collected here.
    const auto removed = D4XDevice::D4XDeviceRemoved().Add([&](const std::shared_ptr<D4XDevice>& device) {
        accessory.push_back("-" + std::to_string(device->InstanceId()));
    });

    rig.simulator.SwitchToXInput(rowan);
    EXPECT_TRUE(rowan->InXInputMode());
    // The controller gives up its device inside the call, while the host hears of the removal only
    // when the timers run.
    EXPECT_EQ(rowan->Device(), nullptr);
    rig.Advance({});
    EXPECT_EQ(accessory, std::vector<std::string>{"-1"});
    EXPECT_EQ(rig.Take(), Log{"-raw 1101"});
    // Both delays count from the switch. This step stops one millisecond before the interface
    // update; the later one is the difference between the delays, less one millisecond again.
    rig.Advance(Simulator::XInputInterfaceUpdateAfter - milliseconds{1});
    EXPECT_TRUE(rig.log.empty());
    rig.Advance(milliseconds{1});
    // An update and not a removal with a new arrival: the interface stays and changes its product
    // id.
    EXPECT_EQ(rig.Take(), Log{"~hid 2101"});
    rig.Advance(Simulator::XInputArrivalAfter - Simulator::XInputInterfaceUpdateAfter - milliseconds{1});
    EXPECT_TRUE(rig.log.empty());
    rig.Advance(milliseconds{1});
    EXPECT_EQ(rig.Take(), Log{"+raw 2101"}) << "an XInput controller the accessory component does not serve";
    const auto raws = RawGameController::RawGameControllers();
    ASSERT_EQ(raws.size(), 1u);
    EXPECT_EQ(raws[0]->DisplayName(), "Controller (RowanPro)");
    EXPECT_FALSE(raws[0]->Identity().AccessoryInstanceId);
    EXPECT_TRUE(D4XDeviceBus::Instance().Connected().empty());

    rig.simulator.Unplug(rowan);
    rig.Advance({});
    EXPECT_EQ(rig.Take(), (Log{"-raw 2101", "-hid 2101"}));
    // Unplugging ends XInput mode, so the plain plug below starts in normal mode, with a new
    // accessory device numbered 2.
    EXPECT_FALSE(rowan->InXInputMode());
    rig.simulator.Plug(rowan);
    rig.Advance({});
    EXPECT_EQ(rig.Take(), (Log{"+hid 1101", "+raw 1101 @2"})) << "plugged normally again";
    // The handler writes to a local list and must not stay on the event after the test.
    D4XDevice::D4XDeviceRemoved().Remove(removed);
}

TEST(SimulatedGameInput, ASwitchThatStopsHalfWayOrIsCutShortByAnUnplugBringsNothingBack) {
    GameInputRig rig;
    const auto rowan = rig.Add("RowanPro");
    const auto maple = rig.Add("Maple");
    maple->SetXInputProductId(0x2602);
    rig.simulator.Plug(rowan);
    rig.simulator.Plug(maple);
    rig.Advance({});
    rig.Take();

    // The second argument makes the switch stop half way: the interface is still updated, but no
    // raw controller follows.
    rig.simulator.SwitchToXInput(rowan, true);
    rig.simulator.SwitchToXInput(maple);
    // Still before the interface update. Maple has lost its raw controller, while its interface
    // has the normal id, so the unplug reports "-hid 1601".
    rig.Advance(milliseconds{100});
    rig.simulator.Unplug(maple);
    // Long enough for the arrivals that must not come. Maple's interface update was pending as
    // well and is missing from the log.
    rig.Advance(milliseconds{5000});
    EXPECT_EQ(rig.Take(), (Log{"-raw 1101", "-raw 1601", "-hid 1601", "~hid 2101"}));
    EXPECT_TRUE(rowan->InXInputMode()) << "it stays away in XInput mode";

    // A failed switch leaves only the interface, which an unplug takes away.
    rig.simulator.Unplug(rowan);
    rig.Advance({});
    EXPECT_EQ(rig.Take(), Log{"-hid 2101"});
    rig.simulator.Plug(rowan);
    rig.Advance({});
    // Instance ids are counted over all controllers: this one had 1 and Maple 2.
    EXPECT_EQ(rig.Take(), (Log{"+hid 1101", "+raw 1101 @3"}));

    // Only from normal mode.
    rig.simulator.SwitchToXInput(maple);
    rig.Advance(milliseconds{1000});
    EXPECT_TRUE(rig.log.empty());
    EXPECT_FALSE(maple->InXInputMode());
}

TEST(SimulatedGameInput, AControllerPluggedInXInputModeShowsOnlyARawControllerWithItsXInputProductId) {
    const struct {
        const char* model;
        // Empty leaves the model's own XInput id in force; a value replaces it, as 0x2602 does for
        // Maple.
        std::optional<std::uint16_t> setting;
        const char* expected;
    } cases[] = {
        {"RowanPro", std::nullopt, "2101"},
        {"BirchPro", std::nullopt, "2901"},
        {"Unsupported", std::nullopt, "1501"},
        {"Maple", 0x2602, "2602"},
    };
    for (const auto& c : cases) {
        // A new rig for each case, so no plugged controller or log entry carries over.
        GameInputRig rig;
        const auto controller = rig.Add(c.model);
        if (c.setting) controller->SetXInputProductId(*c.setting);
        rig.simulator.PlugInXInputMode(controller);
        rig.Advance({});
        EXPECT_EQ(rig.Take(), (Log{fmt::format("+hid {}", c.expected), fmt::format("+raw {}", c.expected)})) << c.model;
        EXPECT_TRUE(controller->InXInputMode()) << c.model;
        EXPECT_EQ(controller->Device(), nullptr) << c.model;
        EXPECT_TRUE(D4XDeviceBus::Instance().Connected().empty()) << c.model;
        rig.simulator.Unplug(controller);
        rig.Advance({});
        EXPECT_EQ(rig.Take(), (Log{fmt::format("-raw {}", c.expected), fmt::format("-hid {}", c.expected)})) << c.model;
    }
}

TEST(SimulatedGameInput, AReenumerationTakesTheRawControllerAndInterfaceAwayAndBringsThemBackWithTheNewDevice) {
    GameInputRig rig;
    const auto rowan = rig.Add("RowanPro");
    rig.simulator.Plug(rowan);
    rig.Advance({});
    rig.Take();
    // The removal is applied at the next advance, the return exactly 1500 ms after the call.
    rig.simulator.Reenumerate(rowan, milliseconds{1500});
    rig.Advance(milliseconds{1499});
    EXPECT_EQ(rig.Take(), (Log{"-raw 1101", "-hid 1101"}));
    rig.Advance(milliseconds{1});
    EXPECT_EQ(rig.Take(), (Log{"+hid 1101", "+raw 1101 @2"}));
}

TEST(SimulatedGameInput, AWatcherStartFailsWhileTheSimulatorSaysSo) {
    // Does without GameInputRig, whose constructor starts a watcher and would throw here.
    Dravin::Testing::ManualTimeScope time;
    Simulator simulator(Delivery::Pump);
    // Creating a watcher works even while this is set; the failure comes from Start.
    simulator.SetWatcherFails(true);
    const auto watcher = DeviceInformation::CreateWatcher("System.DeviceInterface.Hid.VendorId:=14975");
    try {
        watcher->Start();
        ADD_FAILURE() << "started";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the simulated platform cannot watch HID interfaces");
    }
    simulator.SetWatcherFails(false);
    // The same watcher as before: a failed Start does not use it up.
    EXPECT_NO_THROW(watcher->Start());
}

// Each raw controller's vibrations count only while it is shown, stamped with device time.
TEST(SimulatedGameInput, VibrationsAreRecordedWithTheDeviceTimeWhileTheirRawControllerIsShownAndDumped) {
    GameInputRig rig;
    const auto rowan = rig.Add("RowanPro");
    rig.simulator.Plug(rowan);
    rig.Advance({});
    // Tied to the raw controller of normal mode and kept through the switch, to show that it stops
    // counting.
    const auto normal = Gamepad::FromGameController(*RawGameController::RawGameControllers().at(0));
    const GamepadVibration buzz{.LeftMotor = 0.5, .RightMotor = 0.25};
    // Half a millisecond on top, so a time rounded to whole milliseconds would be noticed: the
    // dump must say 10.5.
    rig.time.Timers().Advance(std::chrono::microseconds{10500});
    normal->Vibration(buzz);

    rig.simulator.SwitchToXInput(rowan);
    rig.Advance(Simulator::XInputArrivalAfter);
    // Not recorded, because the raw controller behind this gamepad has been taken away.
    normal->Vibration(buzz);
    const auto xinput = Gamepad::FromGameController(*RawGameController::RawGameControllers().at(0));
    xinput->Vibration({.LeftMotor = 1, .LeftTrigger = 0.75, .RightTrigger = 0.125});
    rig.Advance(milliseconds{15});
    // All values zero, which stops the motors. It is recorded like any other vibration.
    xinput->Vibration({});
    rig.simulator.Unplug(rowan);
    rig.Advance({});
    xinput->Vibration(buzz);

    const auto records = rowan->Vibrations();
    // Five calls but three records: the one through the old gamepad after the switch and the one
    // after the unplug are left out.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].At, std::chrono::microseconds{10500});
    EXPECT_EQ(records[0].Value, buzz);
    EXPECT_EQ(records[1].At, std::chrono::microseconds{10500} + Simulator::XInputArrivalAfter);
    EXPECT_EQ(records[2].At, records[1].At + milliseconds{15});
    EXPECT_EQ(records[2].Value, GamepadVibration{});

    Dravin::Testing::TempFolder folder;
    ControllerDump(folder.Path() / "dump.json", "pad").Write(*rowan);
    const auto dump = nlohmann::json::parse(std::ifstream(folder.Path() / "dump.json"));
    // The unplug ended XInput mode, although the last recorded vibrations were made in it.
    EXPECT_EQ(dump["xinputMode"], false);
    // Compares the whole object, so a missing or an additional key fails too. The values are exact
    // in binary and need no tolerance.
    EXPECT_EQ(dump["vibrations"][0],
              nlohmann::json::parse(
                  R"({"atMs": 10.5, "left": 0.5, "right": 0.25, "leftTrigger": 0.0, "rightTrigger": 0.0})"));
    EXPECT_EQ(dump["vibrations"][1]["leftTrigger"], 0.75);
    EXPECT_EQ(dump["vibrations"][1]["rightTrigger"], 0.125);
    // 10.5 ms before the switch plus the 400 ms until the XInput arrival: device time runs on
    // across the change of mode.
    EXPECT_EQ(dump["vibrations"][1]["atMs"], 410.5);
}

TEST(SimulatedGameInput, ADumpListsTheLastVibrationsAndTellsTheXInputMode) {
    GameInputRig rig;
    const auto rowan = rig.Add("RowanPro");
    rig.simulator.PlugInXInputMode(rowan);
    rig.Advance({});
    const auto gamepad = Gamepad::FromGameController(*RawGameController::RawGameControllers().at(0));
    // Ten more than a dump lists, so the limit has something to cut off.
    const auto total = ControllerDump::VibrationsListed + 10;
    for (std::size_t i = 0; i < total; ++i) {
        // The motor value carries the number of the vibration, and each is one millisecond after
        // the last, so either tells which one an entry is.
        gamepad->Vibration({.LeftMotor = static_cast<double>(i) / 1000});
        rig.Advance(milliseconds{1});
    }
    Dravin::Testing::TempFolder folder;
    ControllerDump(folder.Path() / "dump.json", "pad").Write(*rowan);
    const auto dump = nlohmann::json::parse(std::ifstream(folder.Path() / "dump.json"));
    EXPECT_EQ(dump["xinputMode"], true);
    // Goes by the accessory device: the raw controller is shown, yet in XInput mode the dump says
    // not connected.
    EXPECT_EQ(dump["connected"], false);
    const auto& listed = dump["vibrations"];
    ASSERT_EQ(listed.size(), ControllerDump::VibrationsListed);
    EXPECT_EQ(listed.front()["atMs"], 10.0) << "oldest first, the first ten left out";
    // The same division as in the loop gives the same double, so plain equality holds.
    EXPECT_EQ(listed.back()["left"], static_cast<double>(total - 1) / 1000);
}
