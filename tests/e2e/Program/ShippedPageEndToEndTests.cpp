#include "ScenarioProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// What the driver logged after "driver <step> ", the last time.
json driverSaid(const ScenarioProgram& run, const std::string& step) {
    const auto said = ScenarioProgram::PageJson(run.LogLines(), "driver " + step + " ");
    return said.empty() ? json() : said.back();
}

// The messages of `type` the controller received, in order, as hex, those of type 15 only
// when they start with `prefix`.
std::vector<std::string> received(const json& dump, int type, const std::string& prefix = "") {
    std::vector<std::string> found;
    if (!dump.is_object()) return found;
    for (const auto& message : dump["received"]) {
        const auto bytes = message["bytes"].get<std::string>();
        if (message["type"] == type && bytes.starts_with(prefix)) found.push_back(bytes);
    }
    return found;
}

// The shipped page itself, in the real program, headless, with a RowanPro on old firmware
// and an unsupported controller, worked through its own buttons by the tests' driver (a
// browser extension that presses them as a user would and logs what the page shows). The
// RowanPro's requests reach the controller as the proxy sends them; its update from the
// page ends with the page showing the package's version; the unsupported one offers nothing.
TEST(ShippedPageEndToEnd, ItsButtonsReachTheControllerAndAnUpdateEndsWithThePackagesVersionShown) {
    // The program sets the browser's additional arguments itself, so the driver comes in
    // through the browser on PATH.
    TempFolder tools;
    const auto path = ScenarioProgram::PathLoadingExtension(DRAVIN_SHIPPED_PAGE_DRIVER, tools);
    ASSERT_FALSE(path.empty()) << "no chromium on PATH";
    ScenarioProgram run(R"({"from": "listening", "controllers": [
        {"model": "RowanPro", "firmware": "0100", "inputRate": 50},
        {"model": "Unsupported", "productId": 5379}]})",
                        true, ScenarioProgram::BuiltFolder() / "Web", {"FactoryImages", "FirmwarePackages/RowanPro"},
                        {path});

    ASSERT_TRUE(ScenarioProgram::WaitUntil([&] { return driverSaid(run, "calibrated").is_string(); })) << run.LogText();
    const json offered = driverSaid(run, "offered");
    EXPECT_THAT(offered["rowan"]["facts"].get<std::string>(), StartsWith("Firmware 1.0.0, package 9.9.9"));
    EXPECT_EQ(offered["rowan"]["buttons"],
              json({"1", "2", "3", "4", "Shift", "Back to last", "Identify", "Rumble", "sticks", "triggers", "both",
                    "motion", "Update to 9.9.9", "Update from a file…"}));
    EXPECT_THAT(offered["unsupported"]["facts"].get<std::string>(), StartsWith("Not supported"));
    EXPECT_EQ(offered["unsupported"]["buttons"], json::array());
    EXPECT_EQ(driverSaid(run, "calibrated"), "calibrated: left stick, right stick");

    // Identify and rumble go out at once; the switches wait their turn in the queue.
    json dump;
    ASSERT_TRUE(ScenarioProgram::WaitUntil([&] {
        dump = run.Dump("controller-0-RowanPro");
        return received(dump, 15, "07").size() == 3 && dump["selectedSlot"] == 3;
    })) << dump.dump();
    EXPECT_THAT(received(dump, 15, "07"), ElementsAre("0703", "0705", "0703")) << "3, Shift, back to the last";
    EXPECT_THAT(received(dump, 9), ElementsAre("000F00000064640000", "000F000032321E0000")) << "identify, rumble";
    EXPECT_THAT(received(dump, 15, "FE"), ElementsAre("FE0003", "FE0103")) << "calibration of the sticks";
    EXPECT_EQ(dump["calStatus"], 3);

    // Only now the driver asks for the update, which restarts the controller.
    TempFolder::Write(run.install.Path() / "Web" / "go-update", "");
    // Only a hang takes this long.
    ASSERT_TRUE(ScenarioProgram::WaitUntil([&] { return driverSaid(run, "ended").is_object(); }, 180s))
        << run.LogText();
    EXPECT_THAT(driverSaid(run, "running").get<std::string>(),
                HasSubstr("Updating the firmware of Rowan Pro XBox (#1): "));
    EXPECT_THAT(driverSaid(run, "running").get<std::string>(), HasSubstr(" of about 145 s."));
    const json ended = driverSaid(run, "ended");
    EXPECT_EQ(ended["update"], "The firmware update of Rowan Pro XBox (#1) has ended well.") << ended.dump();
    EXPECT_THAT(ended["rowan"]["facts"].get<std::string>(), StartsWith("Firmware 9.9.9, package 9.9.9"))
        << ended.dump();
    // Up to date: no update from the package any more.
    EXPECT_THAT(ended["rowan"]["buttons"].get<std::vector<std::string>>(), Not(Contains("Update to 9.9.9")))
        << ended.dump();

    run.program->Signal(SIGTERM);
    const auto outcome = run.program->Wait(HangLimit);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0) << run.program->ErrorText();
    // Every request the page sent was one the program reads.
    const auto lines = run.LogLines();
    for (const char* refused : {"came without a payload", "wrong profile index", "unexpected message",
                                "unexpected action", "No handler registered", "driver failed"}) {
        EXPECT_THAT(lines, Not(Contains(HasSubstr(refused)))) << run.LogText();
    }
    EXPECT_THAT(lines, Contains(HasSubstr("Update finished with result: True, cost: ")));
}

}  // namespace
}  // namespace Dravin::Testing
