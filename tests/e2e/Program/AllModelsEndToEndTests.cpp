#include "ScenarioImages.h"
#include "ScenarioProgram.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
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

Bytes AllModelsRenamed(Bytes image, std::string_view name) {
    const Bytes field = ScenarioImages::NameField(name);
    std::copy(field.begin(), field.end(), image.begin());
    return image;
}

// A controller of the scenario: its model, the firmware it reports when the model's own
// would count as old, and the length of its profiles.
struct AllModelsController {
    std::string model;
    std::string firmware;
    std::size_t profileLength;
};

// The real program, headless, with one simulated controller of each model at current
// firmware: the page saves each one's Profile2 with a new name, and each controller, at the
// first write to its Profile2, renames its Profile1 itself and announces the change, which
// the program reads back and hands to the page as "ProfileRefresh".
TEST(AllModelsEndToEnd, EachModelWritesOnlyWhatItsSaveChangesAndHearsOfAChangeMadeOnTheController) {
    const std::vector<AllModelsController> controllers{
        {"RowanPro", "", 480},  {"CedarPro", "", 588},  {"BirchProAir", "", 480},   {"Maple", "", 480},
        {"Birch", "0999", 480}, {"RowanLite", "", 480}, {"RowanLitePlus", "", 480}, {"BirchPro", "", 518},
    };
    const std::string savedName = "Saved \xC3\x9C 2";
    const std::string editedName = "Renamed on the pad";

    json scenario;
    scenario["from"] = "listening";
    scenario["controllers"] = json::array();
    for (const auto& c : controllers) {
        json step;
        step["message"] = "03 02";
        step["edit"] = {
            {"slot", 1}, {"offset", 0}, {"bytes", ScenarioImages::Hex(ScenarioImages::NameField(editedName))}};
        json controller;
        controller["model"] = c.model;
        if (!c.firmware.empty()) controller["firmware"] = c.firmware;
        controller["onReceived"] = json::array({step});
        scenario["controllers"].push_back(controller);
    }
    ScenarioProgram run(scenario.dump(), true, "allmodels/index.html", {"FactoryImages"});

    // The page ends the program once every controller has sent its refresh.
    const auto outcome = run.program->Wait(HangLimit);
    ASSERT_TRUE(outcome.exited) << "the page never asked to end:\n" << run.LogText();
    EXPECT_EQ(outcome.status, 0) << run.program->ErrorText();

    for (std::size_t index = 0; index < controllers.size(); ++index) {
        const auto& c = controllers[index];
        SCOPED_TRACE(c.model);
        const json dump = run.Dump(fmt::format("controller-{}-{}", index, c.model));
        ASSERT_TRUE(dump.is_object()) << "no dump";

        // Memory: Profile2 renamed (and, where the template reads the image back as it is,
        // nothing else), Profile1 as edited on the controller, the rest untouched.
        const Bytes original2 = ScenarioImages::FactoryImage(c.model, 2);
        ASSERT_EQ(original2.size(), c.profileLength);
        const auto saved2 = dump["memory"]["2"].get<std::string>();
        ASSERT_EQ(saved2.size(), 2 * c.profileLength);
        Bytes dumped2;
        for (std::size_t at = 0; at < saved2.size(); at += 2) {
            dumped2.push_back(static_cast<std::uint8_t>(std::stoul(saved2.substr(at, 2), nullptr, 16)));
        }
        EXPECT_EQ(ScenarioImages::Hex(dumped2), ScenarioImages::Hex(AllModelsRenamed(original2, savedName)));
        EXPECT_EQ(dump["memory"]["1"],
                  ScenarioImages::Hex(AllModelsRenamed(ScenarioImages::FactoryImage(c.model, 1), editedName)));
        for (const int slot : {3, 4, 5}) {
            EXPECT_EQ(dump["memory"][std::to_string(slot)],
                      ScenarioImages::Hex(ScenarioImages::FactoryImage(c.model, slot)))
                << slot;
        }

        ASSERT_LT(dump["messagesReceived"].get<int>(), 4096) << "the dump no longer lists every message";
        std::vector<std::string> writes;
        for (const auto& message : dump["received"]) {
            const auto bytes = message["bytes"].get<std::string>();
            if (bytes.starts_with("03")) writes.push_back(std::to_string(message["type"].get<int>()) + " " + bytes);
        }
        std::vector<std::string> expectedWrites;
        for (const auto& packet : ScenarioImages::WritePackets(2, original2, dumped2))
            expectedWrites.push_back("15 " + packet);
        EXPECT_EQ(writes, expectedWrites) << "only the changed range is written";
    }

    // Each controller showed its Profile2 and told the page of its renamed Profile1.
    const auto lines = run.LogLines();
    std::set<std::string> shownIds;
    for (const auto& shown : ScenarioProgram::PageJson(lines, "setProfile ")) {
        EXPECT_THAT(shown["profiles"], Contains("Profile2")) << shown.dump();
        EXPECT_EQ(shown["isLoading"], false) << shown.dump();
        shownIds.insert(shown["deviceId"].get<std::string>());
    }
    std::set<std::string> refreshedIds;
    for (const auto& refresh : ScenarioProgram::PageJson(lines, "ProfileRefresh ")) {
        EXPECT_EQ(refresh["profileId"], "Profile1") << refresh.dump();
        EXPECT_EQ(refresh["profile"]["BasicInfo"]["ProfileName"], editedName) << refresh.dump();
        refreshedIds.insert(refresh["deviceId"].get<std::string>());
    }
    EXPECT_EQ(shownIds.size(), controllers.size());
    EXPECT_EQ(refreshedIds, shownIds);

    EXPECT_THAT(lines, Not(Contains(HasSubstr("[ERR]")))) << run.LogText();
}

}  // namespace
}  // namespace Dravin::Testing
