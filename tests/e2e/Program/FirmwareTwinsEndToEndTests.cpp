#include "ScenarioProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::Contains;
using ::testing::HasSubstr;

// A firmware update through the real program while other units of the model arrive at the
// updated controller's reset: the one in the middle of a dongle package's upgrade, or the
// closing one of a controller package. Controller 0 is the one the page updates (the first whose
// profiles arrive: the others are plugged at the reset, or answer their commands late).
struct TwinRun {
    const char* name;
    std::string scenario;
    const char* model;
    bool dongle;  // the package updates the dongle
    // The package's version as the controller's dump and the log tell it.
    const char* digits;
    const char* version;
    // Whether the update must end well. At the default downtime the controller may be back at
    // the library's first re-open try, beside a twin: both ends are allowed then, each checked.
    bool mustSucceed;
};

// The last dump of controller `index`.
json twinDump(const ScenarioProgram& run, const TwinRun& c, std::size_t index) {
    return run.Dump("controller-" + std::to_string(index) + "-" + c.model);
}

// A scenario from the page's greeting on with these controllers, each the model's entry plus
// its own members.
std::string listening(const std::string& model, const std::vector<std::string>& members) {
    json controllers = json::array();
    for (const auto& extra : members) {
        auto entry = json::parse(model);
        entry.update(json::parse("{" + extra + "}"));
        controllers.push_back(entry);
    }
    return json{{"from", "listening"}, {"controllers", controllers}}.dump();
}

std::vector<TwinRun> twinRuns() {
    const std::string dongled = R"({"model": "RowanPro", "productId": 4354, "dongle": "0100"})";
    const std::string wired = R"({"model": "RowanPro", "firmware": "0100"})";
    const std::string air = R"({"model": "BirchProAir", "firmware": "0100"})";
    const std::string slow = R"("resetDowntime": 3500)";
    const std::string boot = R"("bootMode": true, "plugAtResetOf": 0)";
    const std::string late = R"("replugAtResetOf": 0, "faults": {"answerDelay": 2500})";
    const std::string silent = R"("replugAtResetOf": 0, "faults": {"neverAnswer": true})";
    return {
        {"ABootCodeTwinAtTheResetOfASlowController", listening(dongled, {slow, boot}), "RowanPro", true, "0999",
         "9.9.9", true},
        {"ABootCodeTwinAtTheReset", listening(dongled, {"", boot}), "RowanPro", true, "0999", "9.9.9", false},
        {"ALateTwinPluggedBackAtTheResetOfASlowController", listening(dongled, {slow, late}), "RowanPro", true, "0999",
         "9.9.9", true},
        {"ASilentTwinPluggedBackAtTheReset", listening(dongled, {"", silent}), "RowanPro", true, "0999", "9.9.9",
         false},
        {"TwinsAtTheClosingResetOfASlowWiredRowanPro", listening(wired, {slow, boot, late}), "RowanPro", false, "0999",
         "9.9.9", true},
        {"TwinsAtTheClosingResetOfABirchProAir", listening(air, {"", boot, silent}), "BirchProAir", false, "0152",
         "1.5.2", true},
    };
}

class FirmwareTwinsEndToEnd : public ::testing::TestWithParam<TwinRun> {};

// No twin is ever written to: it may be asked over the link (to see that its flash is not the
// updated controller's), never sent an erase, a write, a window or a reset, and keeps its flash
// and versions. The page hears one end: success only with the controller it asked to update
// back in its application at the package's version; a failure leaves that controller where a
// request can update it again: in its boot code, or as it was.
TEST_P(FirmwareTwinsEndToEnd, NoTwinIsWrittenAndSuccessMeansTheAskedControllerRunsThePackage) {
    const TwinRun& c = GetParam();
    ScenarioProgram run(c.scenario, true, "updatestays/index.html",
                        {"FactoryImages", std::string("FirmwarePackages/") + c.model});
    const std::size_t controllers = json::parse(c.scenario)["controllers"].size();
    std::vector<json> before(controllers);
    ASSERT_TRUE(ScenarioProgram::WaitUntil([&] {
        for (std::size_t i = 0; i < controllers; ++i) before[i] = twinDump(run, c, i);
        return std::all_of(before.begin(), before.end(), [](const json& dump) { return dump.is_object(); });
    })) << run.LogText();
    const auto ended = [&] {
        return !ScenarioProgram::PageJson(run.LogLines(), "sendFromBackend UDiskUpgradeFinished ").empty();
    };
    // Only a hang takes this long: an update of these packages ends within a minute.
    ASSERT_TRUE(ScenarioProgram::WaitUntil(ended, 300s)) << run.LogText();
    run.program->Signal(SIGTERM);
    ASSERT_TRUE(run.program->Wait(HangLimit).exited);

    const auto lines = run.LogLines();
    const auto asked = ScenarioProgram::PageJson(lines, "updating ");
    ASSERT_EQ(asked, std::vector<json>{json("1")}) << "the page updated another controller than the first";
    const auto finished = ScenarioProgram::PageJson(lines, "sendFromBackend UDiskUpgradeFinished ");
    ASSERT_EQ(finished.size(), 1u) << run.LogText();
    for (std::size_t twin = 1; twin < controllers; ++twin) {
        SCOPED_TRACE("twin " + std::to_string(twin));
        const auto after = twinDump(run, c, twin);
        for (const auto* command : {"erase", "write", "window", "result", "reset"}) {
            EXPECT_EQ(after["linkCommands"][command], 0) << command;
        }
        for (const auto* field : {"flashCrc", "firmware", "dongle"})
            EXPECT_EQ(after[field], before[twin][field]) << field;
    }

    const auto first = twinDump(run, c, 0);
    const char* version = c.dongle ? "dongle" : "firmware";
    if (finished[0]["ret"] == 0) {
        EXPECT_EQ(first["connected"], true);
        EXPECT_EQ(first["bootMode"], false);
        EXPECT_EQ(first[version], c.digits);
        EXPECT_THAT(lines, Contains(HasSubstr(" is back " + std::string(c.dongle ? "with its dongle " : "") + "at " +
                                              c.version + ": the firmware update of ")))
            << run.LogText();
    } else {
        EXPECT_FALSE(c.mustSucceed) << run.LogText();
        EXPECT_EQ(finished[0]["ret"], -1);
        EXPECT_TRUE(first["bootMode"] == true || first[version] == before[0][version]) << first.dump();
        EXPECT_THAT(lines, Contains(HasSubstr("[ERR]"))) << "a failure said nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FirmwareTwinsEndToEnd, ::testing::ValuesIn(twinRuns()),
                         [](const ::testing::TestParamInfo<TwinRun>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dravin::Testing
