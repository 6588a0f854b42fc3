#include "ProgramRun.h"
#include "fixtures/StartedProgram.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using Dravin::Testing::ProgramRun;
using Dravin::Testing::StartedProgram;
using Dravin::Testing::TempFolder;
using namespace std::chrono_literals;

namespace {

// The program, headless, showing a page that stays, with a scenario and the dump folder.
struct ScenarioProgram {
    ScenarioProgram(const std::string& scenario, bool dump) {
        ProgramRun::InstallPage(install.Path(), "stays/index.html");
        std::ofstream(install.Path() / "scenario.json") << scenario;
        std::vector<std::string> arguments{"--headless", "--scenario", (install.Path() / "scenario.json").string()};
        if (dump) arguments.insert(arguments.end(), {"--simulator-dump", (install.Path() / "dump").string()});
        program.emplace(DRAVIN_PROGRAM, arguments,
                        std::vector<std::string>{"DRAVIN_INSTALL_DIR=" + install.Path().string(),
                                                 "DRAVIN_LOCAL_DIR=" + local.Path().string()},
                        install.Path() / "stderr.log");
    }

    std::string LogText() const {
        std::string text;
        for (const auto& line : ProgramRun::LogLines(local.Path() / "Logs")) text += line + "\n";
        return text;
    }

    bool WaitForLog(const std::string& marker) const {
        for (const auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
            if (LogText().find(marker) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    TempFolder install;
    TempFolder local;
    std::optional<StartedProgram> program;
};

}  // namespace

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

    const auto dump = nlohmann::json::parse(std::ifstream(run.install.Path() / "dump" / "controller-0-RowanPro.json"));
    EXPECT_EQ(dump["model"], "RowanPro");
    EXPECT_EQ(dump["connected"], true);
    EXPECT_EQ(dump["instanceId"], 3);
    EXPECT_TRUE(std::filesystem::exists(run.install.Path() / "dump" / "controller-1-BirchProAir.json"));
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
