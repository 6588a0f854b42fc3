#include "ScenarioImages.h"
#include "ScenarioProgram.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Testing {
namespace {

using nlohmann::json;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;

// The JSON of the last log line that holds `marker`, read from right after it up to the
// page's " (url)" suffix when `fromPage`, else to the end of the line.
json LoggedJson(const std::vector<std::string>& lines, std::string_view marker, bool fromPage) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const auto at = line->find(marker);
        if (at == std::string::npos) continue;
        const auto start = at + marker.size();
        const auto end = fromPage ? line->rfind(" ()") : line->size();
        if (end == std::string::npos || end < start) continue;
        return json::parse(line->substr(start, end - start), nullptr, false);
    }
    return json();
}

// The real program, headless, with one simulated RowanPro and a page that works its proxy:
// the page saves Profile2 with a new name, switches to profile 3, sends rumble, identify and
// a calibration it ends; meanwhile the controller, at the first write to Profile2, renames
// Profile1 itself and announces the change, which the program reads back and hands to the
// page as "ProfileRefresh".
TEST(RowanProEndToEnd, ThePageSavesSwitchesRumblesCalibratesAndHearsOfAChangeMadeOnTheController) {
    const Bytes original1 = ScenarioImages::FactoryImage("RowanPro", 1);
    const Bytes original2 = ScenarioImages::FactoryImage("RowanPro", 2);
    ASSERT_EQ(original1.size(), 480u);
    ASSERT_EQ(original2.size(), 480u);

    // Profile2 as the page saves it: renamed, all else as it was (the page's savedName).
    const std::string savedName = "Saved \xC3\x9C 2";
    Bytes expected2 = original2;
    const Bytes savedField = ScenarioImages::NameField(savedName);
    std::copy(savedField.begin(), savedField.end(), expected2.begin());
    const auto expectedWrites = ScenarioImages::WritePackets(2, original2, expected2);
    ASSERT_FALSE(expectedWrites.empty());

    // The controller's edit of Profile1: 80 bytes from 0, a new name and the 48 bytes after
    // it unchanged, so that the program reads the range back in two chunks (55 and 25).
    const std::string editedName = "Renamed on the pad";
    Bytes edit = ScenarioImages::NameField(editedName);
    edit.insert(edit.end(), original1.begin() + 32, original1.begin() + 80);
    Bytes expected1 = original1;
    std::copy(edit.begin(), edit.end(), expected1.begin());

    json step;
    step["message"] = "03 02";
    step["edit"] = {{"slot", 1}, {"offset", 0}, {"bytes", ScenarioImages::Hex(edit)}};
    json controller;
    controller["model"] = "RowanPro";
    controller["inputRate"] = 100;
    controller["onReceived"] = json::array({step});
    json scenario;
    scenario["from"] = "listening";
    scenario["controllers"] = json::array({controller});
    ScenarioProgram run(scenario.dump(), true, "rowanpro/index.html", {"FactoryImages"});

    // The page logs the refresh once the calibration is over too. The switch waits behind the
    // save and may reach the controller after the refresh: the program ends once it has.
    ASSERT_TRUE(run.WaitForLog("[Web]ProfileRefresh ")) << run.LogText();
    EXPECT_TRUE(ScenarioProgram::WaitUntil([&] {
        const auto dump = run.Dump("controller-0-RowanPro");
        return dump.is_object() && dump.value("selectedSlot", 0) == 3;
    })) << "the switch to profile 3 never reached the controller:\n"
        << run.LogText();
    run.program->Signal(SIGTERM);
    const auto outcome = run.program->Wait(HangLimit);
    ASSERT_TRUE(outcome.exited) << run.LogText();
    EXPECT_EQ(outcome.status, 0) << run.program->ErrorText();

    const json dump = run.Dump("controller-0-RowanPro");
    ASSERT_TRUE(dump.is_object()) << "no dump of the RowanPro";

    // Memory: Profile2 as saved, Profile1 as edited on the controller, the rest untouched.
    EXPECT_EQ(dump["memory"]["2"], ScenarioImages::Hex(expected2));
    EXPECT_EQ(dump["memory"]["1"], ScenarioImages::Hex(expected1));
    for (const int slot : {3, 4, 5})
        EXPECT_EQ(dump["memory"][std::to_string(slot)],
                  ScenarioImages::Hex(ScenarioImages::FactoryImage("RowanPro", slot)));
    EXPECT_EQ(dump["selectedSlot"], 3);
    EXPECT_EQ(dump["calMode"], 1) << "calibration did not end";

    ASSERT_LT(dump["messagesReceived"].get<int>(), 4096) << "the dump no longer lists every message";
    std::vector<std::string> writes;
    std::vector<std::string> all;
    for (const auto& message : dump["received"]) {
        const auto bytes = message["bytes"].get<std::string>();
        all.push_back(std::to_string(message["type"].get<int>()) + " " + bytes);
        if (message["type"] == 15 && bytes.starts_with("03")) writes.push_back(bytes);
    }
    EXPECT_EQ(writes, expectedWrites) << "only the renamed range is written";
    EXPECT_THAT(all, Contains("15 0703")) << "the switch to profile 3";
    EXPECT_THAT(all, Contains("9 000F285032641E0000")) << "the vibration {All, 0.5, 1.0, 300}";
    EXPECT_THAT(all, Contains("9 000F00000064640000")) << "identify";
    EXPECT_THAT(all, Contains("15 FE000F")) << "calibration start";
    EXPECT_THAT(all, Contains("15 FE020F")) << "calibration exit";
    EXPECT_THAT(all, Contains("15 1001000037")) << "the changed range read back, first chunk";
    EXPECT_THAT(all, Contains("15 1001003719")) << "the changed range read back, second chunk";

    // The page heard the refresh with the new values: the Profile1 of "setProfile" renamed.
    const auto lines = run.LogLines();
    const json refresh = LoggedJson(lines, "[Web]ProfileRefresh ", true);
    ASSERT_TRUE(refresh.is_object()) << run.LogText();
    EXPECT_EQ(refresh["deviceId"], "1");
    EXPECT_EQ(refresh["profileId"], "Profile1");
    EXPECT_EQ(refresh["profile"]["ProfileId"], "Profile1");
    EXPECT_EQ(refresh["profile"]["BasicInfo"]["ProfileName"], editedName);
    const json shown = LoggedJson(lines, "[Web]setProfile ", true);
    EXPECT_EQ(shown["profiles"], json({"Profile1", "Profile2", "Profile3", "Profile4", "ProfileShift", "ProfileLight"}))
        << shown.dump();
    EXPECT_EQ(shown["isLoading"], false) << shown.dump();
    const json loaded = LoggedJson(lines, "Profile Loaded: ", false);
    ASSERT_TRUE(loaded.is_object()) << "no \"Profile Loaded\" line";
    json before;
    for (const auto& profile : loaded["profiles"]) {
        if (profile["ProfileId"] == "Profile1") before = profile;
    }
    ASSERT_TRUE(before.is_object()) << loaded.dump();
    EXPECT_EQ(before["BasicInfo"]["ProfileName"], "Race \xC3\x9C 2");
    before["BasicInfo"]["ProfileName"] = editedName;
    EXPECT_EQ(refresh["profile"], before) << "a rename changes nothing else";

    EXPECT_THAT(lines, Not(Contains(HasSubstr("[ERR]")))) << run.LogText();
}

}  // namespace
}  // namespace Dravin::Testing
