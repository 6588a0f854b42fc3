/*
 * Drives the program through one scenario, built as JSON and run to its end, then judges it from
 * two sides: the controller's dump shows what reached the device, the log shows what the page was
 * told and which errors arose. The oversized answer may cost one logged error and nothing more, so
 * the checks tie down the memory, the number of reads, the page's messages and the absence of
 * resends.
 */
#include "ScenarioImages.h"
#include "ScenarioProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using nlohmann::json;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;

// The real program, headless, with one simulated RowanLitePlus that answers the read of its
// sleep byte (04 20 01 F7 01) declaring two bytes: a chunk the program cannot place. The page
// still gets the profiles, saves the sleep value and Profile2 renamed, and ends at the
// refresh the controller announces at the first write to its Profile2.
TEST(RefusedChunkEndToEnd, AControllerAnsweringItsSleepReadWithAChunkOutsideTheSlotStillLoadsAndTakesSaves) {
    const std::string savedName = "Saved \xC3\x9C 2";
    const std::string editedName = "Renamed on the pad";
    // Asks for one byte at offset 0x01F7 of slot 0x20, that is byte 503 of slot 32. As the slot
    // holds 504 bytes, an answer of two would end at 505, one past the slot.
    const Bytes sleepRead{0x04, 0x20, 0x01, 0xF7, 0x01};

    json step;
    step["message"] = "03 02";
    // The edit goes to slot 1 while the page's rename is checked in slot 2, so neither overwrites
    // the other's bytes.
    step["edit"] = {{"slot", 1}, {"offset", 0}, {"bytes", ScenarioImages::Hex(ScenarioImages::NameField(editedName))}};
    json controller;
    controller["model"] = "RowanLitePlus";
    controller["faults"] = {{"overlongAnswerTo", ScenarioImages::Hex(sleepRead)}};
    controller["onReceived"] = json::array({step});
    json scenario;
    scenario["from"] = "listening";
    scenario["controllers"] = json::array({controller});
    ScenarioProgram run(scenario.dump(), true, "sleepsave/index.html", {"FactoryImages"});

    const auto outcome = run.program->Wait(HangLimit);
    ASSERT_TRUE(outcome.exited) << "the page never asked to end:\n" << run.LogText();
    EXPECT_EQ(outcome.status, 0) << run.program->ErrorText();

    const json dump = run.Dump("controller-0-RowanLitePlus");
    ASSERT_TRUE(dump.is_object()) << "no dump";
    const auto sleepSlot = dump["memory"]["32"].get<std::string>();
    ASSERT_EQ(sleepSlot.size(), 2u * 504u);
    // Two hex digits stand for each byte, so byte 503 begins at character 1006; 2D is 2 * 16 + 13
    // = 45.
    EXPECT_EQ(sleepSlot.substr(2 * 503), "2D") << "the page's sleep value, 45";
    // The expected slot is the factory image with its leading name field replaced, so a stray
    // change to another byte fails too.
    Bytes saved2 = ScenarioImages::FactoryImage("RowanLitePlus", 2);
    const Bytes savedField = ScenarioImages::NameField(savedName);
    std::copy(savedField.begin(), savedField.end(), saved2.begin());
    EXPECT_EQ(dump["memory"]["2"], ScenarioImages::Hex(saved2));
    std::size_t sleepReads = 0;
    for (const auto& message : dump["received"]) {
        if (message["bytes"] == ScenarioImages::Hex(sleepRead)) ++sleepReads;
    }
    EXPECT_EQ(sleepReads, 1u) << "answered once, never sent again";

    const auto lines = run.LogLines();
    const auto shown = ScenarioProgram::PageJson(lines, "setProfile ");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["profiles"], json({"Profile1", "Profile2", "Profile3", "Profile4", "ProfileShift"}));
    EXPECT_EQ(shown[0]["isLoading"], false);
    const auto refreshes = ScenarioProgram::PageJson(lines, "ProfileRefresh ");
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0]["profile"]["BasicInfo"]["ProfileName"], editedName);

    std::vector<std::string> refusals;
    std::ranges::copy_if(lines, std::back_inserter(refusals), [](const std::string& line) {
        return line.find("PutDataToProfile exception: ") != std::string::npos;
    });
    // One matcher also demands exactly one refusal, in step with the single read.
    EXPECT_THAT(refusals, ElementsAre(HasSubstr("[ERR]")));
    EXPECT_THAT(run.ErrorsBut({"PutDataToProfile exception: "}), IsEmpty());
    EXPECT_THAT(lines, Not(Contains(HasSubstr("Resend: ")))) << run.LogText();
}

}  // namespace
}  // namespace Dravin::Testing
