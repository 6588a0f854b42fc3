#include "ScenarioProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Testing {
namespace {

using nlohmann::json;

// What the devices page logged under `tag`, each entry read back as JSON, in order.
std::vector<json> PageReports(const std::vector<std::string>& lines, std::string_view tag) {
    const std::string marker = "[Web]" + std::string(tag) + " ";
    std::vector<json> reports;
    for (const auto& line : lines) {
        const auto at = line.find(marker);
        const auto end = line.rfind(" ()");
        if (at == std::string::npos || end == std::string::npos || end < at) continue;
        const auto start = at + marker.size();
        reports.push_back(json::parse(line.substr(start, end - start)));
    }
    return reports;
}

// The controllers of a scenario reach the page through the whole program: discovery, the
// proxies, their report parsers and the host page, in a headless browser.
TEST(DevicesEndToEnd, ThePageHearsOfEachRecognisedControllerItsRemovalsAndEveryReport) {
    // Device ids follow the plugs: RowanPro 1, CedarPro 2, Unsupported 3, the viewless
    // BirchProAir 4, the replugged RowanPro 5. Times count from the page's greeting, which
    // a busy machine can hold up for seconds.
    ScenarioProgram run(R"({"from": "listening", "controllers": [
        {"model": "RowanPro", "inputRate": 50, "unplugAt": 3000, "replugAt": 4000},
        {"model": "CedarPro", "inputRate": 100, "unplugAt": 3500},
        {"model": "Unsupported", "plugAt": 10},
        {"model": "BirchProAir", "plugAt": 20, "views": []}]})",
                        true, "devices/index.html");

    ASSERT_TRUE(ScenarioProgram::WaitUntil([&] {
        return run.LogText().find("Simulator: CedarPro unplugged (device 2)") != std::string::npos;
    })) << run.LogText();
    // The dumps are written behind the controllers, each at most every 100 ms: its count of
    // reports is the last once the dump shows the controller gone.
    json dump;
    ASSERT_TRUE(ScenarioProgram::WaitUntil([&] {
        dump = run.Dump("controller-1-CedarPro");
        return dump.is_object() && dump.value("connected", true) == false;
    })) << dump.dump();
    const auto sent = dump["inputReportsHeard"];
    ASSERT_TRUE(sent.is_number()) << dump.dump();
    ASSERT_GT(sent.get<int>(), 0) << "the program never listened to the CedarPro:\n" << run.LogText();
    const auto cedarCount = [&] {
        const auto counts = PageReports(run.LogLines(), "reports");
        return counts.empty() ? json() : counts.back().value("2", json());
    };
    EXPECT_TRUE(ScenarioProgram::WaitUntil([&] { return cedarCount() == sent; }))
        << "the page counted " << cedarCount() << " of the " << sent << " reports the CedarPro sent";
    EXPECT_TRUE(run.WaitForLog("Simulator: RowanPro plugged in as device 5"));
    EXPECT_TRUE(ScenarioProgram::WaitUntil([&] { return PageReports(run.LogLines(), "setDevice").size() >= 4; }));
    run.program->Signal(SIGTERM);
    EXPECT_TRUE(run.program->Wait(HangLimit).exited);

    const auto lines = run.LogLines();
    const std::vector<std::string> keys{"deviceId",  "productType", "deviceName", "AssetsFolder", "coverType",
                                        "isLoading", "config",      "state",      "profiles"};
    const std::vector<std::string> configKeys{
        "dfuPackageInfo", "connectionType",           "mapping",    "mappingList", "defaultMapping",
        "noBattery",      "minimumControllerVersion", "unsupported"};
    std::vector<std::string> announced;
    for (const auto& device : PageReports(lines, "setDevice")) {
        EXPECT_EQ(device["keys"], json(keys)) << device.dump();
        EXPECT_EQ(device["configKeys"], json(configKeys)) << device.dump();
        EXPECT_EQ(device["isLoading"], true) << device.dump();
        announced.push_back(device["deviceId"].get<std::string>() + " " + device["productType"].get<std::string>() +
                            (device["unsupported"] == true ? " unsupported" : ""));
    }
    EXPECT_THAT(announced,
                ::testing::UnorderedElementsAre("1 RowanPro", "2 CedarPro", "3 Unsupported unsupported", "5 RowanPro"));

    std::vector<json> removed = PageReports(lines, "removeDeviceById");
    EXPECT_EQ(removed, (std::vector<json>{1, 1, 2, 2}));
}

// The arrivals page's last record of the first actions it heard per controller id.
json HeardPerController(const ScenarioProgram& run) {
    const auto records = PageReports(run.LogLines(), "heard");
    return records.empty() ? json::object() : records.back();
}

TEST(DevicesEndToEnd, WithTheDefaultControllersThePageHearsOfEachBeforeAnythingElseAboutIt) {
    std::ifstream file(ScenarioProgram::BuiltFolder() / "Scenarios" / "default.json");
    json scenario = json::parse(file);
    const auto controllers = scenario["controllers"].size();
    // Its times count from the greeting: from the start, a controller that leaves 20 s later
    // would be gone before the page of a busy machine listens.
    scenario["from"] = "listening";
    ScenarioProgram run(scenario.dump(), false, "arrivals/index.html", {"FactoryImages"});

    // Each controller's profiles too (or, on a slow machine, its switch into XInput mode), so
    // that its arrival's whole road is in the record.
    const auto loaded = [&] {
        const auto heard = HeardPerController(run);
        std::size_t done = 0;
        for (const auto& [id, actions] : heard.items()) {
            const auto has = [&](const char* action) {
                return std::find(actions.begin(), actions.end(), action) != actions.end();
            };
            done += has("setProfile") || has("removeDeviceById") ? 1 : 0;
        }
        return heard.size() >= controllers && done + 1 >= controllers;  // the unsupported one loads nothing
    };
    EXPECT_TRUE(ScenarioProgram::WaitUntil(loaded)) << HeardPerController(run).dump();
    run.program->Signal(SIGTERM);
    EXPECT_TRUE(run.program->Wait(HangLimit).exited);

    const auto heard = HeardPerController(run);
    for (const auto& [id, actions] : heard.items()) {
        EXPECT_EQ(actions.front(), "setDevice") << "controller " << id << ": " << actions.dump();
    }
}

TEST(DevicesEndToEnd, WhatAnArrivalSendsBeforeThePageHasTheControllerComesRightAfterIt) {
    // Devices 1 to 20 are found gone by their start-up messages, each a try of the race
    // between its arrival's reads and the queue's tick; device 21's old firmware sends its
    // properties during the arrival.
    constexpr int ghosts = 20;
    json scenario = json::parse(R"({"from": "listening", "controllers": []})");
    for (int i = 0; i < ghosts; ++i) {
        scenario["controllers"].push_back(
            json::parse(R"({"model": "RowanPro", "faults": {"sendFails": "notConnected"}})"));
    }
    scenario["controllers"].push_back(json::parse(R"({"model": "Maple", "firmware": "0154", "plugAt": 10})"));
    const std::string last = std::to_string(ghosts + 1);
    ScenarioProgram run(scenario.dump(), false, "arrivals/index.html");

    const auto heardAll = [&] {
        const auto heard = HeardPerController(run);
        const auto maple = heard.value(last, json::array());
        return heard.size() == ghosts + 1u && std::find(maple.begin(), maple.end(), "setProfile") != maple.end();
    };
    EXPECT_TRUE(ScenarioProgram::WaitUntil(heardAll)) << HeardPerController(run).dump() << "\n" << run.LogText();
    run.program->Signal(SIGTERM);
    EXPECT_TRUE(run.program->Wait(HangLimit).exited);

    const auto heard = HeardPerController(run);
    const auto records = PageReports(run.LogLines(), "removals");
    const json removals = records.empty() ? json::object() : records.back();
    for (int i = 1; i <= ghosts; ++i) {
        const auto id = std::to_string(i);
        EXPECT_EQ(heard.value(id, json()), json({"setDevice", "removeDeviceById"})) << id << ": " << heard.dump();
        EXPECT_EQ(removals.value(id, 0), 1) << id << ": " << removals.dump();
    }
    const auto maple = heard.value(last, json::array());
    ASSERT_GE(maple.size(), 3u) << heard.dump();
    EXPECT_EQ(json({maple[0], maple[1], maple[2]}), json({"setDevice", "updateDeviceProperties", "setProfile"}))
        << heard.dump();
    EXPECT_FALSE(removals.contains(last)) << removals.dump();
}

}  // namespace
}  // namespace Dravin::Testing
