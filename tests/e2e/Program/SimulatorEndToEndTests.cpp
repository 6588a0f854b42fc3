#include "ScenarioProgram.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

using Dravin::Testing::ScenarioProgram;
using namespace std::chrono_literals;

TEST(SimulatorEndToEnd, TheProgramPlaysItsScenarioLoggingEachPlugAndUnplugAndKeepsTheDumps) {
    ScenarioProgram run(R"({"controllers": [
        {"model": "RowanPro", "unplugAt": 300, "replugAt": 600},
        {"model": "BirchProAir", "inputRate": 125}]})",
                        true);
    ASSERT_TRUE(run.WaitForLog("Simulator: RowanPro plugged in as device 3")) << run.LogText();
    const auto log = run.LogText();
    EXPECT_NE(log.find("Simulator: RowanPro plugged in as device 1 (product id 0x1101)"), std::string::npos) << log;
    EXPECT_NE(log.find("Simulator: BirchProAir plugged in as device 2 (product id 0x1301)"), std::string::npos) << log;
    EXPECT_NE(log.find("Simulator: RowanPro unplugged (device 1)"), std::string::npos) << log;

    const auto dump = nlohmann::json::parse(std::ifstream(run.DumpFolder() / "controller-0-RowanPro.json"));
    EXPECT_EQ(dump["model"], "RowanPro");
    EXPECT_EQ(dump["connected"], true);
    EXPECT_EQ(dump["instanceId"], 3);
    EXPECT_TRUE(std::filesystem::exists(run.DumpFolder() / "controller-1-BirchProAir.json"));
    run.program->Signal(SIGTERM);
    EXPECT_TRUE(run.program->Wait(30s).exited);
}

TEST(SimulatorEndToEnd, ABrokenScenarioEndsTheProgramSayingWhereAndWhy) {
    ScenarioProgram run(R"({"controllers": [{"model": "RowanPro"}, {"model": "Birch", "plugAt": "soon"}]})", false);
    const auto outcome = run.program->Wait(30s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(run.program->ErrorText().find("controllers[1].plugAt: expected a number"), std::string::npos)
        << run.program->ErrorText();
}
