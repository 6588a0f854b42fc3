/*
 * Feeds input reports through simulated controllers and checks what the page is told. A report
 * leads to a GamepadStateChanged call even if it repeats the last one, while
 * CalibrationStateChanged is sent on a change. The payload's id keeps two controllers apart.
 */
#include "DiscoveryRig.h"
#include "Platform/Accessory/D4XDevice.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using Platform::Accessory::D4XDevice;
using ::testing::SizeIs;

// A 60-byte input report with the sticks centred and the calibration bytes given.
std::vector<std::uint8_t> Report(std::uint8_t calibrationMode, std::uint8_t calibrationStatus) {
    std::vector<std::uint8_t> report(D4XDevice::MessageLength, 0);
    report[0] = 0xE0;
    for (const std::size_t stick : {1u, 2u, 3u, 4u, 47u, 48u, 49u, 50u}) report[stick] = 128;
    // Mode 2 counts as calibrating and mode 1 does not. In the status 0b10011, bits 0 and 1 stand
    // for the two sticks and bit 4 for the motion sensor.
    report[26] = calibrationMode;
    report[27] = calibrationStatus;
    report[29] = 100;
    return report;
}

TEST_F(DiscoveryTest, EveryReportReachesThePageAndCalibrationOnlyWhenItChanges) {
    const auto controller = Plug("RowanPro");
    const auto idle = Report(1, 0);
    // Calibrating, both sticks and the motion sensor done.
    const auto calibrating = Report(2, 0b10011);
    // Five reports give five state calls but three calibration calls: the first idle, the change
    // to calibrating and the change back. The two repeats add none.
    for (const auto& report : {idle, idle, calibrating, calibrating, idle}) controller->Emit(report);
    Advance(1ms);

    const auto states = Calls("GamepadStateChanged");
    ASSERT_THAT(states, SizeIs(5));
    for (const auto& call : states) {
        EXPECT_EQ(call.function, "sendFromBackend");
        EXPECT_EQ(call.args.at(1)["deviceId"], "1");
    }
    EXPECT_EQ(states[0].args[1]["newState"], states[1].args[1]["newState"]) << "identical reports both reach the page";

    const auto calibration = Calls("CalibrationStateChanged");
    ASSERT_THAT(calibration, SizeIs(3));
    // An ordered_json keeps the order in which keys are added and takes it into account when
    // compared, so these lines must stay in this order.
    const auto expected = [](bool isCalMode, bool ls, bool rs, bool sensor) {
        nlohmann::ordered_json payload;
        payload["deviceId"] = "1";
        payload["isCalMode"] = isCalMode;
        payload["LS"] = ls;
        payload["RS"] = rs;
        payload["LT"] = false;
        payload["RT"] = false;
        payload["Sensor"] = sensor;
        return payload;
    };
    EXPECT_EQ(calibration[0].args.at(1), expected(false, false, false, false));
    EXPECT_EQ(calibration[1].args.at(1), expected(true, true, true, true));
    EXPECT_EQ(calibration[2].args.at(1), expected(false, false, false, false));
}

TEST_F(DiscoveryTest, ReportsOfTwoControllersReachThePageUnderTheirOwnIds) {
    const auto first = Plug("RowanPro");
    const auto second = Plug("RowanPro");
    first->Emit(Report(1, 0));
    second->Emit(Report(1, 0));
    second->Emit(Report(1, 0));
    Advance(1ms);

    std::vector<std::string> ids;
    for (const auto& call : Calls("GamepadStateChanged")) ids.push_back(call.args.at(1)["deviceId"].get<std::string>());
    // How the two controllers' calls interleave is left open; what counts is one call for the
    // first and two for the second.
    EXPECT_THAT(ids, ::testing::UnorderedElementsAre("1", "2", "2"));
}

}  // namespace
}  // namespace Dravin::Testing
