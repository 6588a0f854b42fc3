#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/Scenario.h"
#include "Simulator/Controllers/ScenarioRunner.h"
#include "fixtures/ManualTimerService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

// The program's own run plays one controller of every model the simulator knows.
TEST(DefaultScenario, PlugsOneControllerOfEveryModelAtTheStart) {
    const auto root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
    const auto file = root / "Simulator" / "Scenarios" / "default.json";
    Dravin::Testing::ManualTimeScope time;
    Simulator simulator(Delivery::Pump);
    ScenarioRunner runner(simulator, Scenario::Load(file), std::nullopt);
    time.Timers().Advance(milliseconds{1});

    std::set<std::string> plugged;
    for (const auto& controller : runner.Controllers()) {
        ASSERT_NE(controller->Device(), nullptr) << controller->Model().Name;
        EXPECT_TRUE(plugged.emplace(controller->Model().Name).second) << controller->Model().Name << " twice";
    }
    std::set<std::string> models;
    for (const auto& model : ControllerModels()) models.emplace(model.Name);
    EXPECT_EQ(plugged, models);
}

// A test puts a controller below its model's minimum, or gives the older Rowan the hardware
// that has no package, through the versions the component reports.
TEST(DefaultScenario, AControllersVersionsAreTheOnesItsScenarioGives) {
    Dravin::Testing::ManualTimeScope time;
    Simulator simulator(Delivery::Pump);
    ScenarioRunner runner(simulator, Scenario::Parse(nlohmann::json::parse(R"({"controllers": [
                              {"model": "RowanLite", "productId": 5132, "firmware": "0299", "hardwareMinor": 30},
                              {"model": "Maple"}]})")),
                          std::nullopt);
    time.Timers().Advance(milliseconds{1});
    const auto rowan = runner.Controllers()[0]->Device();
    EXPECT_EQ(rowan->HardwareProductId(), 0x140C);
    EXPECT_EQ(rowan->FirmwareVersionInfo().Build, 0x299);
    EXPECT_EQ(rowan->HardwareVersionInfo().Minor, 30);
    const auto maple = runner.Controllers()[1]->Device();
    EXPECT_EQ(maple->FirmwareVersionInfo().Build, 0x163) << "the model's own version, at its catalogue minimum or above";
    EXPECT_EQ(maple->HardwareVersionInfo().Minor, 0);
}
