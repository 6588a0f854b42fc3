/*
 * Feeds hand-built 32-byte reports to the parser and checks the states that its KeyStateChanged
 * event raises. Most tests go through parse(), which sends one report through parseAll() and takes
 * the new state of the single event. parseAll() makes a new parser for each call, so no test sees
 * what another one left behind. One test passes a parsed state on to the JSON writer, because the
 * sign of a zero has to survive into the text. The last test uses the parser directly, since it
 * needs reports cut to other lengths.
 */
#include "Core/Devices/Input/XBoxXControllerKeyParser.h"
#include "Core/Models/InputStateJsonWriter.h"
#include "Core/Models/KeyStateArgs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace old_firmware_report_tests {

using Dravin::Devices::XBoxXControllerKeyParser;
using Dravin::Models::BaseControllerState;
using Dravin::Models::InputStateJsonWriter;
using Dravin::Models::KeyState;
using Dravin::Models::KeyStateArgs;

using Report = std::array<std::uint8_t, 32>;

// Writes the value low byte first at two neighbouring offsets. It is made unsigned before the
// shift so that the bits are split without a sign: -2 becomes 0xFFFE and is stored as 0xFE, 0xFF.
// The caller must keep at + 1 inside the report.
void putAxis(Report& report, std::size_t at, std::int16_t value) {
    const auto raw = static_cast<std::uint16_t>(value);
    report[at] = static_cast<std::uint8_t>(raw & 0xFF);
    report[at + 1] = static_cast<std::uint8_t>(raw >> 8);
}

struct Parsed {
    std::vector<std::pair<BaseControllerState, BaseControllerState>> events;
};

// Hands the same old state to each Update; a new state is not carried over as the old one of the
// next report. With two reports both events therefore hold the caller's old state.
Parsed parseAll(const std::vector<Report>& reports, const BaseControllerState& old = {}) {
    XBoxXControllerKeyParser parser;
    Parsed parsed;
    parser.KeyStateChanged.Add([&](const BaseControllerState& oldState, const BaseControllerState& newState) {
        parsed.events.emplace_back(oldState, newState);
    });
    for (const Report& report : reports) parser.Update(old, report);
    return parsed;
}

// Exactly one event is expected for a report. If none came, the test is already marked as failed
// and a default state is returned, because back() on an empty vector is undefined.
BaseControllerState parse(const Report& report) {
    const Parsed parsed = parseAll({report});
    EXPECT_EQ(parsed.events.size(), 1u);
    return parsed.events.empty() ? BaseControllerState{} : parsed.events.back().second;
}

TEST(OldFirmwareReportParse, FaceAndDPadBitsWithDerivedDiagonals) {
    struct Case {
        std::uint8_t face;
        std::uint8_t dpad;
        // Sets the keys that the case's bytes should press on an otherwise untouched KeyState.
        // Lambdas without captures convert to this plain function pointer.
        void (*expect)(KeyState&);
    };
    // The D-pad byte has one bit per direction: 0x01 up, 0x02 down, 0x04 left and 0x08 right. A
    // diagonal has no bit of its own and is set beside its two directions: 0x09 is 0x01 + 0x08, so
    // Up, Right and Up_Right are all expected. The face buttons take the high four bits of the
    // other byte.
    const Case cases[] = {
        {0x00, 0x01, [](KeyState& k) { k.DPad_Up = true; }},
        {0x00, 0x09, [](KeyState& k) { k.DPad_Up = k.DPad_Right = k.DPad_Up_Right = true; }},
        {0x00, 0x0A, [](KeyState& k) { k.DPad_Down = k.DPad_Right = k.DPad_Right_Down = true; }},
        {0x00, 0x06, [](KeyState& k) { k.DPad_Down = k.DPad_Left = k.DPad_Down_Left = true; }},
        {0x00, 0x05, [](KeyState& k) { k.DPad_Up = k.DPad_Left = k.DPad_Left_Up = true; }},
        // Up and Down together are no diagonal.
        {0x00, 0x03, [](KeyState& k) { k.DPad_Up = k.DPad_Down = true; }},
        {0x10, 0x00, [](KeyState& k) { k.CRO = true; }},
        {0x20, 0x00, [](KeyState& k) { k.CIR = true; }},
        {0x40, 0x00, [](KeyState& k) { k.SQU = true; }},
        {0x80, 0x00, [](KeyState& k) { k.TRI = true; }},
        // The other bits of both bytes are not read.
        {0x0F, 0xF0, [](KeyState&) {}},
    };
    for (const Case& c : cases) {
        Report report{};
        report[0] = c.face;
        report[1] = c.dpad;
        const BaseControllerState state = parse(report);
        KeyState expected;
        // Zero axis bytes give zero, and negating that for y leaves minus zero on both sticks, so
        // the expected state starts from the same value.
        expected.LeftStick.y = expected.RightStick.y = -0.0;
        c.expect(expected);
        // The bytes are turned into int for the message because a stream prints a uint8_t as a
        // character.
        EXPECT_EQ(state.Mapped, expected) << "bytes " << int(c.face) << ", " << int(c.dpad);
        EXPECT_EQ(state.Original, expected) << "bytes " << int(c.face) << ", " << int(c.dpad);
    }
}

TEST(OldFirmwareReportParse, SticksAreSignedAndYIsNegated) {
    // Positive values are divided by 32766 and negative ones by 32767, so both ends of the range
    // lie slightly beyond 1: 32767 / 32766 is about 1.0000305, and so is 32768 / 32767. The
    // results are not clamped.
    const std::pair<std::int16_t, double> cases[] = {
        {0, 0.0},       {16383, 16383 / 32766.0},   {32766, 1.0}, {32767, 32767 / 32766.0}, {-1, -1 / 32767.0},
        {-32767, -1.0}, {-32768, -32768 / 32767.0},
    };
    for (const auto& [value, expected] : cases) {
        Report report{};
        // The four axes are 16-bit values at offsets 6, 8, 10 and 12. The last one ends at byte
        // 13, which is why a report needs at least 14 bytes.
        putAxis(report, 6, value);
        putAxis(report, 8, value);
        putAxis(report, 10, value);
        putAxis(report, 12, value);
        const BaseControllerState state = parse(report);
        for (const KeyState* keys : {&state.Mapped, &state.Original}) {
            EXPECT_EQ(keys->LeftStick.x, expected) << value;
            // For the value 0 this compares with -0.0, which equals 0.0, so the sign of a centred
            // y is not checked here but with signbit in a later test.
            EXPECT_EQ(keys->LeftStick.y, -expected) << value;
            EXPECT_EQ(keys->RightStick.x, expected) << value;
            EXPECT_EQ(keys->RightStick.y, -expected) << value;
        }
    }
    EXPECT_NEAR(-(32767 / 32766.0), -1.0000305, 5e-8);
    EXPECT_NEAR(-32768 / 32767.0, -1.0000305, 5e-8);
}

TEST(OldFirmwareReportParse, LeftStickYOfFullUpIsJustBeyondMinusOne) {
    Report report{};
    putAxis(report, 8, 32767);
    const BaseControllerState state = parse(report);
    EXPECT_NEAR(state.Mapped.LeftStick.y, -1.0000305, 5e-8);
    // Up is the negative direction once y has been negated, and a value a little below -1 must
    // still count as up.
    EXPECT_TRUE(state.Mapped.LS_Up());
}

TEST(OldFirmwareReportParse, ACentredYReachesThePageAsMinusZero) {
    const BaseControllerState state = parse(Report{});
    // An equality check cannot tell -0.0 from 0.0, so the sign bit is read. x is not negated and
    // stays plus zero.
    EXPECT_TRUE(std::signbit(state.Mapped.LeftStick.y));
    EXPECT_FALSE(std::signbit(state.Mapped.LeftStick.x));

    const std::string text = InputStateJsonWriter::ToJson(KeyStateArgs("7", BaseControllerState{}, state));
    const auto document = nlohmann::ordered_json::parse(text);
    for (const char* half : {"Mapped", "Original"}) {
        for (const char* stick : {"LeftStick", "RightStick"}) {
            EXPECT_EQ(document["newState"][half][stick]["x"].dump(), "0.0") << half << " " << stick;
            EXPECT_EQ(document["newState"][half][stick]["y"].dump(), "-0.0") << half << " " << stick;
        }
    }
    // The raw text is searched as well, because dump() above shows how the JSON library prints the
    // number it parsed, not what the writer wrote.
    EXPECT_NE(text.find("\"y\": -0.0"), std::string::npos);
}

TEST(OldFirmwareReportParse, EverythingButTheKeysKeepsItsDefault) {
    Report report;
    report.fill(0xFF);
    const BaseControllerState state = parse(report);
    BaseControllerState expected;
    // The keys are copied from the parsed state and everything else stays at its default. The
    // comparison thus fails if the parser touches a field outside the keys, and also if Original
    // differs from Mapped.
    expected.Mapped = expected.Original = state.Mapped;
    EXPECT_EQ(state, expected);
    EXPECT_FALSE(state.RGBs.has_value());
    // Even with each byte at 0xFF the triggers stay at zero and the buttons below stay released,
    // so nothing in the report is read into them.
    EXPECT_EQ(state.Mapped.LeftTrigger, 0.0);
    EXPECT_EQ(state.Mapped.RightTrigger, 0.0);
    EXPECT_FALSE(state.Mapped.Home || state.Mapped.L1 || state.Mapped.FL1 || state.Mapped.Options);
}

TEST(OldFirmwareReportParse, EveryReportRaisesTheOldStateAndTheNewOne) {
    // Battery and RGBs are given values that a new state does not have by default, so carrying
    // anything over from the old state would show in the checks below.
    BaseControllerState old;
    old.Battery = 55;
    old.RGBs.emplace()["rgb0"] = Dravin::Models::RGB(1, 2, 3);
    Report report{};
    report[1] = 0x01;
    // The same report is sent twice and both must raise an event: an unchanged state is not
    // filtered out.
    const Parsed parsed = parseAll({report, report}, old);
    ASSERT_EQ(parsed.events.size(), 2u);
    for (const auto& [raisedOld, raisedNew] : parsed.events) {
        EXPECT_EQ(raisedOld, old);
        EXPECT_EQ(raisedNew.Battery, 0);
        EXPECT_FALSE(raisedNew.RGBs.has_value());
        EXPECT_TRUE(raisedNew.Mapped.DPad_Up);
    }
}

TEST(OldFirmwareReportParse, ShortReportsThrowAndRaiseNothing) {
    XBoxXControllerKeyParser parser;
    int raised = 0;
    parser.KeyStateChanged.Add([&](const BaseControllerState&, const BaseControllerState&) { ++raised; });
    const Report report{};
    // 13 is one byte short of the minimum, and the call with MinimumReportLength further down
    // covers the other side of that limit. The same parser is used for both, so a refused report
    // must leave it able to take the next one.
    for (const std::size_t length : {0, 1, 6, 13}) {
        EXPECT_THROW(parser.Update(BaseControllerState{}, std::span(report).first(length)), std::invalid_argument)
            << "length " << length;
    }
    EXPECT_EQ(raised, 0);
    parser.Update(BaseControllerState{}, std::span(report).first(XBoxXControllerKeyParser::MinimumReportLength));
    EXPECT_EQ(raised, 1);
    // EXPECT_THROW checks just the type, so the message is checked in a catch block. ADD_FAILURE
    // covers the case where nothing is thrown and the catch would be skipped unnoticed.
    try {
        parser.Update(BaseControllerState{}, std::span(report).first(13));
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "An old-firmware input report needs at least 14 bytes, this one has 13");
    }
}

}  // namespace old_firmware_report_tests
