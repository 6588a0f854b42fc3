#include "ScenarioProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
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

json ReadDump(const ScenarioProgram& run, const std::string& name) {
    std::ifstream in(run.DumpFolder() / (name + ".json"));
    return in ? json::parse(in, nullptr, false) : json();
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

    ASSERT_TRUE(ScenarioProgram::WaitUntil(
        [&] { return run.LogText().find("Simulator: CedarPro unplugged (device 2)") != std::string::npos; }, 40s))
        << run.LogText();
    // The dumps are written behind the controllers, each at most every 100 ms: its count of
    // reports is the last once the dump shows the controller gone.
    json dump;
    ASSERT_TRUE(ScenarioProgram::WaitUntil(
        [&] {
            dump = ReadDump(run, "controller-1-CedarPro");
            return dump.is_object() && dump.value("connected", true) == false;
        },
        10s))
        << dump.dump();
    const auto sent = dump["inputReportsHeard"];
    ASSERT_TRUE(sent.is_number()) << dump.dump();
    ASSERT_GT(sent.get<int>(), 0) << "the program never listened to the CedarPro:\n" << run.LogText();
    const auto cedarCount = [&] {
        const auto counts = PageReports(run.LogLines(), "reports");
        return counts.empty() ? json() : counts.back().value("2", json());
    };
    EXPECT_TRUE(ScenarioProgram::WaitUntil([&] { return cedarCount() == sent; }, 10s))
        << "the page counted " << cedarCount() << " of the " << sent << " reports the CedarPro sent";
    EXPECT_TRUE(run.WaitForLog("Simulator: RowanPro plugged in as device 5"));
    EXPECT_TRUE(ScenarioProgram::WaitUntil([&] { return PageReports(run.LogLines(), "setDevice").size() >= 4; }, 10s));
    run.program->Signal(SIGTERM);
    EXPECT_TRUE(run.program->Wait(30s).exited);

    const auto lines = run.LogLines();
    const std::vector<std::string> keys{"deviceId", "productType", "deviceName", "AssetsFolder", "coverType",
                                        "isLoading", "config",     "state",      "profiles"};
    const std::vector<std::string> configKeys{"dfuPackageInfo", "connectionType", "mapping",
                                              "mappingList",    "defaultMapping", "noBattery",
                                              "minimumControllerVersion", "unsupported"};
    std::vector<std::string> announced;
    for (const auto& device : PageReports(lines, "setDevice")) {
        EXPECT_EQ(device["keys"], json(keys)) << device.dump();
        EXPECT_EQ(device["configKeys"], json(configKeys)) << device.dump();
        EXPECT_EQ(device["isLoading"], true) << device.dump();
        announced.push_back(device["deviceId"].get<std::string>() + " " + device["productType"].get<std::string>() +
                            (device["unsupported"] == true ? " unsupported" : ""));
    }
    EXPECT_THAT(announced, ::testing::UnorderedElementsAre("1 RowanPro", "2 CedarPro", "3 Unsupported unsupported",
                                                           "5 RowanPro"));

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
    const std::string scenario((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto controllers = json::parse(scenario)["controllers"].size();
    ScenarioProgram run(scenario, false, "arrivals/index.html", {"FactoryImages"});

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
    EXPECT_TRUE(ScenarioProgram::WaitUntil(loaded, 40s)) << HeardPerController(run).dump();
    run.program->Signal(SIGTERM);
    EXPECT_TRUE(run.program->Wait(30s).exited);

    const auto heard = HeardPerController(run);
    for (const auto& [id, actions] : heard.items()) {
        EXPECT_EQ(actions.front(), "setDevice") << "controller " << id << ": " << actions.dump();
    }
}

TEST(DevicesEndToEnd, WhatAnArrivalSendsBeforeThePageHasTheControllerComesRightAfterIt) {
    // Device 1 is found gone by its start-up message; device 2's old firmware sends its
    // properties during the arrival.
    ScenarioProgram run(R"({"from": "listening", "controllers": [
        {"model": "RowanPro", "faults": {"sendFails": "notConnected"}},
        {"model": "Maple", "firmware": "0154", "plugAt": 10}]})",
                        false, "arrivals/index.html");

    const auto heardBoth = [&] {
        const auto heard = HeardPerController(run);
        const auto second = heard.value("2", json::array());
        return heard.contains("1") && std::find(second.begin(), second.end(), "setProfile") != second.end();
    };
    EXPECT_TRUE(ScenarioProgram::WaitUntil(heardBoth, 30s)) << HeardPerController(run).dump();
    run.program->Signal(SIGTERM);
    EXPECT_TRUE(run.program->Wait(30s).exited);

    const auto heard = HeardPerController(run);
    EXPECT_EQ(heard.value("1", json()), json({"setDevice", "removeDeviceById"})) << heard.dump();
    const auto second = heard.value("2", json::array());
    ASSERT_GE(second.size(), 3u) << heard.dump();
    EXPECT_EQ(json({second[0], second[1], second[2]}), json({"setDevice", "updateDeviceProperties", "setProfile"}))
        << heard.dump();
}

}  // namespace
}  // namespace Dravin::Testing
