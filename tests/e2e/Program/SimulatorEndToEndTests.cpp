/*
 * Starts the built program as a process of its own and judges it from outside: by its log, its
 * dump files, its standard error and its exit status. Two tests go through ScenarioProgram, which
 * writes the scenario into a temporary install folder. The refused starts are table driven: a
 * case's setUp prepares a work folder and returns the arguments with the exact error text, and the
 * parameterised test lists that folder before and after the run to show that nothing was added.
 */
#include "ScenarioProgram.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using Dravin::Testing::HangLimit;
using Dravin::Testing::ScenarioProgram;
using Dravin::Testing::StartedProgram;
using Dravin::Testing::TempFolder;

TEST(SimulatorEndToEnd, TheProgramPlaysItsScenarioLoggingEachPlugAndUnplugAndKeepsTheDumps) {
    ScenarioProgram run(R"({"controllers": [
        {"model": "RowanPro", "unplugAt": 300, "replugAt": 600},
        {"model": "BirchProAir", "inputRate": 125}]})",
                        true);
    // Device numbers are given per plug, not per controller: RowanPro gets 1, BirchProAir 2, and
    // RowanPro's return 3. Waiting for the third means the log read below already holds the unplug
    // that came before it.
    ASSERT_TRUE(run.WaitForLog("Simulator: RowanPro plugged in as device 3")) << run.LogText();
    const auto log = run.LogText();
    EXPECT_NE(log.find("Simulator: RowanPro plugged in as device 1 (product id 0x1101)"), std::string::npos) << log;
    EXPECT_NE(log.find("Simulator: BirchProAir plugged in as device 2 (product id 0x1301)"), std::string::npos) << log;
    EXPECT_NE(log.find("Simulator: RowanPro unplugged (device 1)"), std::string::npos) << log;

    // The dumps are written behind the controllers, each at most every 100 ms.
    nlohmann::json dump;
    EXPECT_TRUE(ScenarioProgram::WaitUntil([&] {
        dump = run.Dump("controller-0-RowanPro");
        // The file may still show device 1, or be missing or half written, so the look is repeated
        // until the id is 3. is_object() has to come first, because value() throws on a json that
        // is no object.
        return dump.is_object() && dump.value("instanceId", 0) == 3;
    })) << dump.dump();
    EXPECT_EQ(dump["model"], "RowanPro");
    EXPECT_EQ(dump["connected"], true);
    // The number in a file name is the controller's place in the scenario, from 0, so it outlasts
    // a replug: controller-0 holds device 3 by now.
    EXPECT_TRUE(std::filesystem::exists(run.DumpFolder() / "controller-1-BirchProAir.json"));
    run.program->Signal(SIGTERM);
    EXPECT_TRUE(run.program->Wait(HangLimit).exited);
}

TEST(SimulatorEndToEnd, ABrokenScenarioEndsTheProgramSayingWhereAndWhy) {
    ScenarioProgram run(R"({"controllers": [{"model": "RowanPro"}, {"model": "Birch", "plugAt": "soon"}]})", false);
    // No signal is sent: the program has to end by itself. The message must point at index 1, the
    // second controller, whose plugAt is a text.
    const auto outcome = run.program->Wait(HangLimit);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(run.program->ErrorText().find("controllers[1].plugAt: expected a number"), std::string::npos)
        << run.program->ErrorText();
}

namespace {

// What a refused start is given and what it must say.
struct RefusedStartSetup {
    std::vector<std::string> arguments;
    // The whole of standard error, line feed included, since the test compares for equality.
    std::string line;
};

// A start the program must refuse before it writes anything: its scenario or dump folder,
// made in a folder of the test's own.
struct RefusedStart {
    // Also the suffix of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the other cases' names.
    const char* name;
    // Permissions do not stop root, who reads and writes whatever they say.
    bool needsPermissions;
    std::function<RefusedStartSetup(const std::filesystem::path& folder)> setUp;
};

// Names the case in test names and failures.
void PrintTo(const RefusedStart& start, std::ostream* out) { *out << start.name; }

// Every file and folder under `folder`, sorted.
std::vector<std::filesystem::path> filesUnder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    // The iterator's order is unspecified, so two listings can be compared only once sorted. Paths
    // alone are gathered, not contents.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// Valid in itself, so that a case using it is refused for its file or folder and not for its
// content.
const std::string oneController = R"({"controllers": [{"model": "RowanPro"}]})";

std::filesystem::path writeScenario(const std::filesystem::path& file, const std::string& text) {
    TempFolder::Write(file, text);
    return file;
}

std::string scenarioLine(const std::string& why) { return "dravin: the scenario cannot be run: " + why + "\n"; }

std::string dumpLine(const std::string& why) {
    return "dravin: the simulator's dump folder cannot be used: " + why + "\n";
}

const RefusedStart refusedStarts[] = {
    {"ScenarioIsAFolder", false,
     [](const std::filesystem::path& folder) {
         // On Linux a folder can be opened for reading and only the read fails, so checking the
         // open alone would not catch this case.
         std::filesystem::create_directory(folder / "scenario.json");
         const auto file = (folder / "scenario.json").string();
         return RefusedStartSetup{{"--scenario", file}, scenarioLine(file + ": cannot be read: Is a directory")};
     }},
    {"ScenarioUnderARegularFile", false,
     [](const std::filesystem::path& folder) {
         writeScenario(folder / "file", oneController);
         const auto file = (folder / "file" / "scenario.json").string();
         return RefusedStartSetup{{"--scenario", file}, scenarioLine(file + ": cannot be read: Not a directory")};
     }},
    {"ScenarioWithoutReadPermission", true,
     [](const std::filesystem::path& folder) {
         const auto file = writeScenario(folder / "scenario.json", oneController);
         // Taken away only after the text is written. filesUnder can still list the file, as that
         // depends on the folder's permissions.
         std::filesystem::permissions(file, std::filesystem::perms::none);
         return RefusedStartSetup{{"--scenario", file.string()},
                                  scenarioLine(file.string() + ": cannot be read: Permission denied")};
     }},
    {"SixtyFiveControllers", false,
     [](const std::filesystem::path& folder) {
         nlohmann::json controllers = nlohmann::json::array();
         // One more than the 64 the expected message allows.
         for (int i = 0; i < 65; ++i) controllers.push_back({{"model", "Maple"}});
         const auto file = writeScenario(folder / "scenario.json", nlohmann::json{{"controllers", controllers}}.dump());
         return RefusedStartSetup{{"--scenario", file.string()},
                                  scenarioLine("controllers: expected at most 64 controllers")};
     }},
    {"DumpFolderUnderARegularFile", false,
     [](const std::filesystem::path& folder) {
         const auto file = writeScenario(folder / "scenario.json", oneController);
         // The scenario file itself stands where the dump's parent folder should be, so the folder
         // cannot be created.
         const auto dump = (folder / "scenario.json" / "dump").string();
         return RefusedStartSetup{{"--scenario", file.string(), "--simulator-dump", dump},
                                  dumpLine(dump + ": cannot be created: Not a directory")};
     }},
    {"DumpFolderWithoutWritePermission", true,
     [](const std::filesystem::path& folder) {
         const auto file = writeScenario(folder / "scenario.json", oneController);
         const auto dump = folder / "dump";
         std::filesystem::create_directory(dump);
         // Read and search stay allowed so that filesUnder can walk into the folder before and
         // after the run; only creating files in it fails.
         std::filesystem::permissions(dump, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         return RefusedStartSetup{{"--scenario", file.string(), "--simulator-dump", dump.string()},
                                  dumpLine(dump.string() + ": cannot be written: Permission denied")};
     }},
};

class RefusedStartEndToEnd : public ::testing::TestWithParam<RefusedStart> {};

}  // namespace

TEST_P(RefusedStartEndToEnd, EndsWithStatus2AndOneLineOnStandardErrorHavingWrittenNothing) {
    if (GetParam().needsPermissions && ::geteuid() == 0) GTEST_SKIP() << "root reads and writes past permissions";
    TempFolder install;
    TempFolder local;
    TempFolder work;
    // Has to come before the listing below, so that the case's own files count as already there.
    const auto setup = GetParam().setUp(work.Path());
    const auto before = filesUnder(work.Path());
    std::vector<std::string> arguments{"--headless"};
    arguments.insert(arguments.end(), setup.arguments.begin(), setup.arguments.end());
    // Started directly, as ScenarioProgram would write a scenario of its own. Both output files go
    // to `install`, which is not listed afterwards, so they do not count as something written.
    StartedProgram program(
        DRAVIN_PROGRAM, arguments,
        {"DRAVIN_INSTALL_DIR=" + install.Path().string(), "DRAVIN_LOCAL_DIR=" + local.Path().string()},
        install.Path() / "stderr.log", install.Path() / "stdout.log");
    const auto outcome = program.Wait(HangLimit);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(program.ErrorText(), setup.line);
    const auto written = filesUnder(local.Path());
    // front() and size() - 1 are evaluated only when the expectation fails, thus with at least one
    // path in the list.
    EXPECT_TRUE(written.empty()) << "wrote " << written.front() << " and " << written.size() - 1 << " more";
    EXPECT_EQ(filesUnder(work.Path()), before) << "a dump or its folder was written";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedStartEndToEnd, ::testing::ValuesIn(refusedStarts),
                         [](const ::testing::TestParamInfo<RefusedStart>& info) {
                             return std::string(info.param.name);
                         });
