#include "ScenarioProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using nlohmann::json;

// The XInput watch through the whole program: controllers that switch into XInput mode, one
// that stops half-way and an unsupported one reach the page in a headless browser, and the
// switched controller gets the vibration signature.
TEST(XInputEndToEnd, ThePageHearsOfXInputControllersAndOfASwitchThatStoppedHalfWay) {
    // The check of the switch that stops comes 1.3 s after it. It must fall more than five
    // seconds after the program's start and after the RowanPro's arrival in XInput mode: the
    // watch takes an expected arrival within five seconds (the start counts as one) for a
    // switch that completed.
    ScenarioProgram run(R"({"from": "listening", "controllers": [
        {"model": "RowanPro", "xinputAt": 1000, "unplugAt": 3000},
        {"model": "Unsupported", "productId": 5379, "xinputMode": true, "plugAt": 100},
        {"model": "BirchPro", "xinputAt": 6500, "xinputSwitchFails": true}]})",
                        true, "xinput/index.html");

    const auto heard = [&] { return ScenarioProgram::PageJson(run.LogLines(), "xinput "); };
    const auto prompted = [&] {
        for (const auto& message : heard()) {
            if (message["action"] == "promptMsg") return true;
        }
        return false;
    };
    ASSERT_TRUE(ScenarioProgram::WaitUntil(prompted)) << run.LogText();
    run.program->Signal(SIGTERM);
    ASSERT_TRUE(run.program->Wait(HangLimit).exited);

    // The first controller present when the watch began leaves with its switch, so the page may
    // first hear false.
    std::vector<json> states;
    std::vector<json> others;
    for (const auto& message : heard()) {
        (message["action"] == "XInputStateChanged" ? states : others).push_back(message);
    }
    if (!states.empty() && states.front()["payload"] == false) states.erase(states.begin());
    EXPECT_EQ(states, (std::vector<json>{json::parse(R"({"action":"XInputStateChanged","payload":true})"),
                                         json::parse(R"({"action":"XInputStateChanged","payload":false})")}));
    EXPECT_THAT(
        others,
        ::testing::UnorderedElementsAre(
            json::parse(
                R"({"action":"UnsupportedDeviceDetected","payload":{"deviceName":"Spruce","vid":14975,"pid":5379}})"),
            json::parse(R"({"action":"promptMsg","payload":"ResumingTips"})")));
    const auto text = run.LogText();
    EXPECT_NE(text.find("NotifyAsync XinputDetecionIssueFound"), std::string::npos) << text;
    // A heartbeat that meets a controller gone into XInput mode before its removal is reported
    // fails as the queue logs it; any other Error is a fault.
    EXPECT_THAT(run.ErrorsBut({"The device is not connected: "}), ::testing::IsEmpty()) << text;

    // Each signature: "CONTROLLER" in five pulses, each followed by the motors off; the next
    // one at least 700 ms after. How many play before the controller leaves, two seconds after
    // its switch, depends on how soon a busy machine starts the first: one at least.
    const auto vibrations = run.Dump("controller-0-RowanPro")["vibrations"];
    ASSERT_TRUE(vibrations.is_array() && vibrations.size() >= 10) << vibrations.dump();
    const std::size_t signatures = vibrations.size() / 10;
    const std::string word = "CONTROLLER";
    for (std::size_t signature = 0; signature < signatures; ++signature) {
        for (std::size_t pulse = 0; pulse < 5; ++pulse) {
            const auto& on = vibrations[signature * 10 + pulse * 2];
            const auto& off = vibrations[signature * 10 + pulse * 2 + 1];
            EXPECT_NEAR(on["left"].get<double>(), word[pulse * 2] / 255.0, 1e-9) << on.dump();
            EXPECT_NEAR(on["right"].get<double>(), word[pulse * 2 + 1] / 255.0, 1e-9) << on.dump();
            EXPECT_EQ(off["left"], 0.0) << off.dump();
            EXPECT_EQ(off["right"], 0.0) << off.dump();
            EXPECT_GE(off["atMs"].get<double>() - on["atMs"].get<double>(), 14.9) << on.dump() << off.dump();
        }
    }
    for (std::size_t next = 1; next < signatures; ++next) {
        EXPECT_GE(vibrations[next * 10]["atMs"].get<double>() - vibrations[next * 10 - 10]["atMs"].get<double>(),
                  699.9);
    }
    EXPECT_EQ(run.Dump("controller-2-BirchPro")["vibrations"], json::array());
}

// Controllers that arrive in XInput mode while a signature plays or pauses take it over; the
// signatures stay one sequence, about 700 ms apart, never overlapping.
TEST(XInputEndToEnd, ArrivalsDuringASignatureLeaveOneSignatureSequence) {
    ScenarioProgram run(R"({"from": "listening", "controllers": [
        {"model": "RowanPro", "xinputMode": true},
        {"model": "CedarPro", "xinputMode": true, "plugAt": 1000},
        {"model": "BirchPro", "xinputMode": true, "plugAt": 1500},
        {"model": "BirchProAir", "xinputMode": true, "plugAt": 1800}]})",
                        true, "xinput/index.html");
    ASSERT_TRUE(run.WaitForLog("Simulator: BirchProAir plugged in")) << run.LogText();
    const auto signatureStarts = [&] {
        std::vector<double> starts;
        for (const auto* name :
             {"controller-0-RowanPro", "controller-1-CedarPro", "controller-2-BirchPro", "controller-3-BirchProAir"}) {
            for (const auto& vibration : run.Dump(name).value("vibrations", json::array())) {
                if (std::abs(vibration["left"].get<double>() - 'C' / 255.0) < 1e-9)
                    starts.push_back(vibration["atMs"].get<double>());
            }
        }
        std::ranges::sort(starts);
        return starts;
    };
    EXPECT_TRUE(ScenarioProgram::WaitUntil([&] { return signatureStarts().size() >= 6; }));
    run.program->Signal(SIGTERM);
    ASSERT_TRUE(run.program->Wait(HangLimit).exited);

    const auto starts = signatureStarts();
    ASSERT_GE(starts.size(), 6u);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        // A cycle is 700 ms; overlapping loops start 350 ms apart or less. A busy machine can
        // hold one start back by a tick or two, which shortens the next gap.
        EXPECT_GE(starts[i] - starts[i - 1], 450.0) << "signature " << i << " of " << json(starts).dump();
    }
}

}  // namespace
}  // namespace Dravin::Testing
