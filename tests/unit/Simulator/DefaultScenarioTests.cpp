/*
 * Runs scenarios through a ScenarioRunner on a manual clock and checks which controllers they
 * produce. One test loads the default scenario file and follows it past the XInput switch; the
 * other parses a small inline scenario and compares the version records the devices report. In
 * both, the controllers are inspected only after the clock has been advanced by a millisecond,
 * which lets the start of the scenario happen.
 */
#include "Platform/GamingInput/RawGameController.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/Scenario.h"
#include "Simulator/Controllers/ScenarioRunner.h"
#include "fixtures/ManualTimerService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

using Dravin::Simulator::Controllers::ControllerModels;
using Dravin::Simulator::Controllers::Delivery;
using Dravin::Simulator::Controllers::Scenario;
using Dravin::Simulator::Controllers::ScenarioRunner;
using Dravin::Simulator::Controllers::Simulator;
using std::chrono::milliseconds;

// The program's own run plays one controller of every model the simulator knows, and one
// more Maple that switches into XInput mode after 20 s.
TEST(DefaultScenario, PlugsOneControllerOfEveryModelAtTheStartAndSwitchesASecondMapleIntoXInputMode) {
    // Four steps up from the path of this source: the first drops the file name, the others leave
    // Simulator, unit and tests. Moving the source to another depth breaks the lookup.
    const auto root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
    const auto file = root / "Simulator" / "Scenarios" / "default.json";
    // Declared before the simulator and the runner, so it is destroyed after both.
    Dravin::Testing::ManualTimeScope time;
    Simulator simulator(Delivery::Pump);
    ScenarioRunner runner(simulator, Scenario::Load(file), std::nullopt);
    time.Timers().Advance(milliseconds{1});

    std::set<std::string> plugged;
    std::shared_ptr<Dravin::Simulator::Controllers::SimulatedController> switching;
    for (const auto& controller : runner.Controllers()) {
        ASSERT_NE(controller->Device(), nullptr) << controller->Model().Name;
        // emplace reports false for a name already seen, which is how the second controller of a
        // model is found. It is kept for the checks after the switch.
        if (!plugged.emplace(controller->Model().Name).second) {
            EXPECT_EQ(controller->Model().Name, "Maple") << " twice";
            EXPECT_FALSE(switching) << "a third Maple";
            switching = controller;
        }
    }
    std::set<std::string> models;
    for (const auto& model : ControllerModels()) models.emplace(model.Name);
    // Comparing whole sets catches both a model the scenario leaves out and one the catalogue does
    // not have.
    EXPECT_EQ(plugged, models);
    ASSERT_TRUE(switching);
    EXPECT_EQ(switching->Device()->HardwareProductId(), 0x1602);

    // One millisecond has already passed, so 19999 more reach the switch at 20 s; the added delay
    // then lets the XInput controller arrive.
    time.Timers().Advance(milliseconds{19999} + Simulator::XInputArrivalAfter);
    EXPECT_EQ(switching->Device(), nullptr);
    EXPECT_TRUE(switching->InXInputMode());
    std::size_t xinput = 0;
    for (const auto& raw : Dravin::Platform::GamingInput::RawGameController::RawGameControllers()) {
        // A raw controller without an accessory instance id is the one in XInput mode; the others
        // still have theirs.
        if (!raw->Identity().AccessoryInstanceId) {
            ++xinput;
            EXPECT_EQ(raw->HardwareProductId(), 0x2602);
        }
    }
    EXPECT_EQ(xinput, 1u);
    // The switched Maple has no accessory device any more, and no other controller may have lost
    // its own.
    EXPECT_EQ(std::count_if(runner.Controllers().begin(), runner.Controllers().end(),
                            [](const auto& controller) { return controller->Device() != nullptr; }),
              static_cast<std::ptrdiff_t>(runner.Controllers().size() - 1));
}

// A test puts a controller below its model's minimum, or gives the older Rowan the hardware
// that has no package, through the versions the component reports.
TEST(DefaultScenario, AControllersVersionsAreTheOnesItsScenarioGives) {
    Dravin::Testing::ManualTimeScope time;
    Simulator simulator(Delivery::Pump);
    // JSON has no hexadecimal numbers, so the product id is written in decimal: 5132 is 0x140C.
    // The firmware is a string of digits read as hexadecimal, so "0299" becomes build 0x299.
    ScenarioRunner runner(simulator, Scenario::Parse(nlohmann::json::parse(R"({"controllers": [
                              {"model": "RowanLite", "productId": 5132, "firmware": "0299", "hardwareMinor": 30},
                              {"model": "Maple"}]})")),
                          std::nullopt);
    time.Timers().Advance(milliseconds{1});
    const auto rowan = runner.Controllers()[0]->Device();
    EXPECT_EQ(rowan->HardwareProductId(), 0x140C);
    EXPECT_EQ(rowan->FirmwareVersionInfo().Build, 0x299);
    EXPECT_EQ(rowan->HardwareVersionInfo().Minor, 30);
    // This entry names only a model, so its versions must come from the defaults. Controllers keep
    // the order of the scenario's list.
    const auto maple = runner.Controllers()[1]->Device();
    EXPECT_EQ(maple->FirmwareVersionInfo().Build, 0x163)
        << "the model's own version, at its catalogue minimum or above";
    EXPECT_EQ(maple->HardwareVersionInfo().Minor, 0);
}
