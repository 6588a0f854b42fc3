/*
 * Checks how three report parsers turn a raw input report into a controller state with a mapped
 * and an original half. A test takes the neutral report, changes the bytes it looks at and passes
 * it to Update. The new state does not come back as a return value but through KeyStateChanged, so
 * a Recorder has to be attached before Update runs. Most tests use the common parser; those on
 * model-dependent bits, unreported members and report length run through all the variants. The
 * mapped sticks, hat and buttons start at byte 1, their original counterparts 46 bytes later.
 */
#include "Core/Devices/BirchProAir/GamepadStateParseService.h"
#include "Core/Devices/CedarPro/GamepadStateParseService.h"
#include "Core/Devices/Input/GamepadStateParseService.h"
#include "Platform/Accessory/D4XDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace gamepad_report_tests {

using Dravin::Devices::InputReportParser;
using Dravin::Models::BaseControllerState;
using Dravin::Models::KeyState;
using Dravin::Models::RGB;
using Dravin::Services::GamepadStateParseService;

using Report = std::array<std::uint8_t, Dravin::Platform::Accessory::D4XDevice::MessageLength>;

// Sticks centred and both hats released, so a test sets only what it looks at.
Report neutralReport() {
    Report report{};
    report[0] = 0xE0;
    // These are the eight stick axes, four for each half. 128 converts to exactly 0.0, whereas a
    // byte left at 0 would read as -1.0.
    for (std::size_t at : {1, 2, 3, 4, 47, 48, 49, 50}) report[at] = 128;
    // Hat value 0 means Up, so a zeroed byte would press the D-pad; 8 is released. The upper four
    // bits are the face buttons and stay clear.
    report[5] = 0x08;
    report[51] = 0x08;
    return report;
}

// Every pair a parser raised while the recorder lived, as copies.
class Recorder {
public:
    // The handler captures this, so the recorder may be neither copied nor outlive the parser,
    // which it holds by reference.
    explicit Recorder(InputReportParser& parser)
        : parser_(parser),
          token_(parser.KeyStateChanged.Add(
              [this](const BaseControllerState& oldState, const BaseControllerState& newState) {
                  events.emplace_back(oldState, newState);
              })) {}
    // Takes the handler off again; otherwise a parser used for several reports would call into a
    // recorder that is gone.
    ~Recorder() { parser_.KeyStateChanged.Remove(token_); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Declared before the token, so the vector is already built when the handler that fills it is
    // added.
    std::vector<std::pair<BaseControllerState, BaseControllerState>> events;

private:
    InputReportParser& parser_;
    Dravin::Architecture::Event::EventToken token_;
};

// Runs one report through a parser the caller keeps, starting from a default old state, and gives
// back the new state that was raised.
BaseControllerState parse(InputReportParser& parser, const Report& report) {
    Recorder recorder(parser);
    parser.Update(BaseControllerState{}, report);
    EXPECT_EQ(recorder.events.size(), 1u);
    // If nothing was raised, the expectation above has already failed; the default state spares
    // the caller a read from an empty vector.
    return recorder.events.empty() ? BaseControllerState{} : recorder.events.back().second;
}

// Uses a new common parser for each report, so no test can depend on an earlier one.
BaseControllerState parse(const Report& report) {
    GamepadStateParseService parser;
    return parse(parser, report);
}

struct Variant {
    // More than a label: the test of byte 54 picks its expected column by this name, and one it
    // doesn't know falls back to the common column.
    const char* name;
    std::function<std::unique_ptr<InputReportParser>()> make;
};

const std::vector<Variant>& variants() {
    static const std::vector<Variant> all = {
        {"common", [] { return std::make_unique<GamepadStateParseService>(); }},
        {"CedarPro", [] { return std::make_unique<Dravin::Devices::CedarPro::GamepadStateParseService>(); }},
        {"BirchProAir", [] { return std::make_unique<Dravin::Devices::BirchProAir::GamepadStateParseService>(); }},
    };
    return all;
}

// The D-pad flags that are set, in a fixed order.
std::string dpadFlags(const KeyState& keys) {
    // Writes the set flags as one line, the four sides first and then the diagonals, so a hat
    // position can be compared as a whole and a stray flag shows in the message.
    std::string flags;
    const std::pair<const char*, bool> named[] = {
        {"Up", keys.DPad_Up},
        {"Right", keys.DPad_Right},
        {"Down", keys.DPad_Down},
        {"Left", keys.DPad_Left},
        {"Up_Right", keys.DPad_Up_Right},
        {"Right_Down", keys.DPad_Right_Down},
        {"Down_Left", keys.DPad_Down_Left},
        {"Left_Up", keys.DPad_Left_Up},
    };
    for (const auto& [name, set] : named) {
        if (!set) continue;
        if (!flags.empty()) flags += ' ';
        flags += name;
    }
    return flags;
}

// The expected values fit the distance from 128 divided by 128 below the centre and by 127 above
// it, which makes both ends exactly -1 and 1. Byte 124 is the tie: -4/128 is -0.03125 and goes to
// the even -0.0312, not to -0.0313. Byte 200 gives 72/127, or 0.5669.
TEST(GamepadReportParse, ConvertAxisRoundsToFourDecimalsWithTiesToEven) {
    const std::pair<int, double> cases[] = {
        {0, -1.0},     {1, -0.9922},  {124, -0.0312}, {127, -0.0078}, {128, 0.0},
        {129, 0.0079}, {200, 0.5669}, {254, 0.9921},  {255, 1.0},
    };
    for (const auto& [value, expected] : cases) {
        const double axis = GamepadStateParseService::convertAxis(value);
        EXPECT_EQ(axis, expected) << "byte " << value;
        // -0.0 compares equal to 0.0, so the check above would let it pass; the sign bit has to be
        // looked at separately.
        EXPECT_FALSE(std::signbit(axis) && expected == 0.0) << "byte " << value << " gives -0";
    }
}

TEST(GamepadReportParse, SticksOfBothHalvesComeFromTheirOwnBytes) {
    Report report = neutralReport();
    // All eight bytes differ and so do their converted values, so two axes or halves that were
    // swapped could not go unnoticed.
    report[1] = 0;
    report[2] = 255;
    report[3] = 124;
    report[4] = 200;
    report[47] = 1;
    report[48] = 127;
    report[49] = 129;
    report[50] = 254;
    const BaseControllerState state = parse(report);
    EXPECT_EQ(state.Mapped.LeftStick.x, -1.0);
    EXPECT_EQ(state.Mapped.LeftStick.y, 1.0);
    EXPECT_EQ(state.Mapped.RightStick.x, -0.0312);
    EXPECT_EQ(state.Mapped.RightStick.y, 0.5669);
    EXPECT_EQ(state.Original.LeftStick.x, -0.9922);
    EXPECT_EQ(state.Original.LeftStick.y, -0.0078);
    EXPECT_EQ(state.Original.RightStick.x, 0.0079);
    EXPECT_EQ(state.Original.RightStick.y, 0.9921);
}

TEST(GamepadReportParse, HatValuesGiveTheirDirections) {
    // The index is the hat value, clockwise from Up. An odd value is a diagonal and sets three
    // flags, both sides and the diagonal itself: 1 gives Up, Right and Up_Right. From 8 on nothing
    // is set.
    const char* expected[16] = {
        "Up",    "Up Right Up_Right",
        "Right", "Right Down Right_Down",
        "Down",  "Down Left Down_Left",
        "Left",  "Up Left Left_Up",
        "",      "",
        "",      "",
        "",      "",
        "",      "",
    };
    for (int hat = 0; hat < 16; ++hat) {
        KeyState direct;
        // Tried first without a report, so a failure here points to the table of directions and
        // one further down to the byte it is read from.
        GamepadStateParseService::setDPadState(direct, hat);
        EXPECT_EQ(dpadFlags(direct), expected[hat]) << "hat " << hat;

        // In the report the face buttons share the byte; each half reads its own.
        Report report = neutralReport();
        // All four face buttons are pressed along with the hat, so hat 3 is sent as F3. The parser
        // must mask the upper bits off, or no direction would match.
        report[5] = static_cast<std::uint8_t>(0xF0 | hat);
        const BaseControllerState mapped = parse(report);
        EXPECT_EQ(dpadFlags(mapped.Mapped), expected[hat]) << "hat " << hat;
        EXPECT_EQ(dpadFlags(mapped.Original), "") << "hat " << hat;

        // Starts from a fresh report so that byte 5 is released again; the mapped half is expected
        // to show no direction now.
        report = neutralReport();
        report[51] = static_cast<std::uint8_t>(hat);
        const BaseControllerState original = parse(report);
        EXPECT_EQ(dpadFlags(original.Original), expected[hat]) << "hat " << hat;
        EXPECT_EQ(dpadFlags(original.Mapped), "") << "hat " << hat;
    }
}

TEST(GamepadReportParse, FaceAndShoulderBitsReachTheirHalfOnly) {
    struct Case {
        std::size_t mappedByte;
        int bit;
        // A pointer to member lets a row name the flag it expects, so one loop can set and compare
        // it for both halves.
        bool KeyState::*button;
    };
    const Case cases[] = {
        {5, 4, &KeyState::SQU},   {5, 5, &KeyState::CRO},     {5, 6, &KeyState::CIR}, {5, 7, &KeyState::TRI},
        {6, 0, &KeyState::L1},    {6, 1, &KeyState::R1},      {6, 2, &KeyState::L2},  {6, 3, &KeyState::R2},
        {6, 4, &KeyState::Share}, {6, 5, &KeyState::Options}, {6, 6, &KeyState::L3},  {6, 7, &KeyState::R3},
    };
    const BaseControllerState neutral = parse(neutralReport());
    for (const Case& c : cases) {
        for (const bool mappedHalf : {true, false}) {
            Report report = neutralReport();
            // The original half repeats the button bytes 46 further on: 5 becomes 51 and 6 becomes
            // 52.
            const std::size_t at = mappedHalf ? c.mappedByte : c.mappedByte + 46;
            // The bit is added rather than assigned, because the hat shares byte 5 with the face
            // buttons. Bit 4 turns 08 into 18; writing 10 alone would leave hat 0, which is Up.
            report[at] = static_cast<std::uint8_t>(report[at] | (1 << c.bit));
            const BaseControllerState state = parse(report);
            KeyState expectedMapped = neutral.Mapped;
            KeyState expectedOriginal = neutral.Original;
            // A reference, so the flag set below lands in the expected state of the pressed half;
            // the other half must stay equal to neutral.
            KeyState& pressedHalf = mappedHalf ? expectedMapped : expectedOriginal;
            pressedHalf.*(c.button) = true;
            EXPECT_EQ(state.Mapped, expectedMapped) << "byte " << at << " bit " << c.bit;
            EXPECT_EQ(state.Original, expectedOriginal) << "byte " << at << " bit " << c.bit;
        }
    }
}

// Bit 0 is Home and bit 1 is Camera in both bytes. The halves get opposite buttons and then trade
// them, so a parser that read one byte for both halves would fail.
TEST(GamepadReportParse, HomeAndCameraComeFromByte7ForMappedAndByte53ForOriginal) {
    Report report = neutralReport();
    report[7] = 0x01;
    report[53] = 0x02;
    BaseControllerState state = parse(report);
    EXPECT_TRUE(state.Mapped.Home);
    EXPECT_FALSE(state.Mapped.Camera);
    EXPECT_FALSE(state.Original.Home);
    EXPECT_TRUE(state.Original.Camera);

    report[7] = 0x02;
    report[53] = 0x01;
    state = parse(report);
    EXPECT_FALSE(state.Mapped.Home);
    EXPECT_TRUE(state.Mapped.Camera);
    EXPECT_TRUE(state.Original.Home);
    EXPECT_FALSE(state.Original.Camera);
}

// These buttons have one bit in the report, not one for each half, and it has to show up in both.
TEST(GamepadReportParse, BackButtonsReachBothHalves) {
    struct Case {
        std::size_t at;
        int bit;
        bool KeyState::*button;
    };
    const Case cases[] = {
        {53, 3, &KeyState::FL1}, {53, 4, &KeyState::FR1}, {53, 5, &KeyState::M},
        {54, 0, &KeyState::FL2}, {54, 1, &KeyState::FR2},
    };
    const BaseControllerState neutral = parse(neutralReport());
    for (const Case& c : cases) {
        Report report = neutralReport();
        // Plain assignment is enough here, as bytes 53 and 54 are zero in the neutral report.
        report[c.at] = static_cast<std::uint8_t>(1 << c.bit);
        const BaseControllerState state = parse(report);
        // One expected state serves both halves, since they are equal in the neutral report.
        KeyState expected = neutral.Mapped;
        expected.*(c.button) = true;
        EXPECT_EQ(state.Mapped, expected) << "byte " << c.at << " bit " << c.bit;
        EXPECT_EQ(state.Original, expected) << "byte " << c.at << " bit " << c.bit;
    }
    // The unused bits of byte 53 set nothing.
    Report unused = neutralReport();
    // C4 is bits 2, 6 and 7. The others have a meaning: 0 and 1 are the original Home and Camera,
    // 3 to 5 the back buttons tested above.
    unused[53] = 0xC4;
    EXPECT_EQ(parse(unused), neutral);
}

// The common parser ignores bits 2 to 7. CedarPro reads bits 2 to 6, BirchProAir bits 2 and 3, and
// bit 7 sets nothing in any of the three.
TEST(GamepadReportParse, Byte54ExtraBitsDependOnTheModel) {
    // What bits 2 to 7 of byte 54 set, per parser; a null member is nothing.
    bool KeyState::*const none = nullptr;
    struct Case {
        int bit;
        bool KeyState::*common;
        bool KeyState::*cedarPro;
        bool KeyState::*birchProAir;
    };
    const Case cases[] = {
        {2, none, &KeyState::FL3, &KeyState::FL3}, {3, none, &KeyState::FR3, &KeyState::FR3},
        {4, none, &KeyState::Ext1, none},          {5, none, &KeyState::Ext2, none},
        {6, none, &KeyState::Ext3, none},          {7, none, none, none},
    };
    for (const Variant& variant : variants()) {
        const auto parser = variant.make();
        // The same parser takes the neutral report and then all the bits in turn, so a flag kept
        // from an earlier report would show as well.
        const BaseControllerState neutral = parse(*parser, neutralReport());
        for (const Case& c : cases) {
            Report report = neutralReport();
            report[54] = static_cast<std::uint8_t>(1 << c.bit);
            const BaseControllerState state = parse(*parser, report);
            const std::string model = variant.name;
            bool KeyState::*button = model == "CedarPro"      ? c.cedarPro
                                     : model == "BirchProAir" ? c.birchProAir
                                                              : c.common;
            KeyState expected = neutral.Mapped;
            // A null member pointer tests false and must not be applied; the expected state then
            // stays neutral.
            if (button) expected.*button = true;
            EXPECT_EQ(state.Mapped, expected) << model << " bit " << c.bit;
            EXPECT_EQ(state.Original, expected) << model << " bit " << c.bit;
        }
    }
}

TEST(GamepadReportParse, EveryBitSetLeavesTheUnreportedMembersAlone) {
    Report report;
    // With all bits set, whatever a parser can read from a report is switched on, so a member that
    // is still clear has no source in it.
    report.fill(0xFF);
    for (const Variant& variant : variants()) {
        const auto parser = variant.make();
        const BaseControllerState state = parse(*parser, report);
        for (const KeyState* keys : {&state.Mapped, &state.Original}) {
            EXPECT_FALSE(keys->View || keys->Ext4 || keys->Ext5 || keys->Ext6 || keys->Ext7 || keys->Ext8)
                << variant.name;
            // Joined with OR, the six values give 0 only if each of them is 0.
            EXPECT_EQ(keys->GyroX | keys->GyroY | keys->GyroZ | keys->AccelX | keys->AccelY | keys->AccelZ, 0)
                << variant.name;
            // FF holds the hat value 15, which is no direction, although the face buttons in the
            // same byte are pressed.
            EXPECT_EQ(dpadFlags(*keys), "") << variant.name;
        }
    }
}

// Full travel is 254, so 127 gives exactly 0.5. 255 is not cut off and gives a little more than 1,
// about 1.0039; code that uses a trigger value has to allow for that.
TEST(GamepadReportParse, TriggersAreDividedBy254) {
    const std::pair<std::uint8_t, double> cases[] = {{0, 0.0}, {127, 0.5}, {254, 1.0}, {255, 255 / 254.0}};
    for (const auto& [value, expected] : cases) {
        Report report = neutralReport();
        // Byte 8 is the mapped left trigger and byte 56 the original right one. The other two
        // triggers have bytes of their own, which stay 0 here. Byte 56 is also the last one a
        // report must contain.
        report[8] = value;
        report[56] = value;
        const BaseControllerState state = parse(report);
        EXPECT_EQ(state.Mapped.LeftTrigger, expected) << int(value);
        EXPECT_EQ(state.Mapped.RightTrigger, 0.0) << int(value);
        EXPECT_EQ(state.Original.LeftTrigger, 0.0) << int(value);
        EXPECT_EQ(state.Original.RightTrigger, expected) << int(value);
    }
    EXPECT_NEAR(255 / 254.0, 1.0039, 0.00005);
}

TEST(GamepadReportParse, StatusBytesAndColoursAreTakenAsTheyCome) {
    Report report = neutralReport();
    const std::uint8_t status[] = {3, 1, 0x1F, 2, 255, 7};
    // Bytes 25 to 30 are six single values in the order checked below; each gets a different one,
    // so a shift by one byte would show. Battery takes 255 as it is, without a limit at 100.
    for (std::size_t i = 0; i < 6; ++i) report[25 + i] = status[i];
    // Fifteen bytes from 31 on make five colours of three. Values rising by ten show the place
    // they came from: rgb1 starts at index 3 and is 30, 40, 50. The last is 255 to cover the top
    // of the range.
    for (std::size_t i = 0; i < 15; ++i) report[31 + i] = static_cast<std::uint8_t>(i == 14 ? 255 : 10 * i);
    report[46] = 200;
    const BaseControllerState state = parse(report);
    EXPECT_EQ(state.AudioJackStatus, 3);
    EXPECT_EQ(state.CalMode, 1);
    EXPECT_EQ(state.CalStatus, 0x1F);
    EXPECT_EQ(state.ChargeStatus, 2);
    EXPECT_EQ(state.Battery, 255);
    EXPECT_EQ(state.AnimationIndex, 7);
    EXPECT_EQ(state.MacroStatus, 200);

    ASSERT_TRUE(state.RGBs.has_value());
    // Copied into a vector so that the names are compared in the order the container yields them.
    std::vector<std::pair<std::string, RGB>> colours(state.RGBs->begin(), state.RGBs->end());
    const std::vector<std::pair<std::string, RGB>> expected = {
        {"rgb0", RGB(0, 10, 20)},    {"rgb1", RGB(30, 40, 50)},    {"rgb2", RGB(60, 70, 80)},
        {"rgb3", RGB(90, 100, 110)}, {"rgb4", RGB(120, 130, 255)},
    };
    EXPECT_EQ(colours, expected);
}

TEST(GamepadReportParse, EveryReportRaisesTheCallersOldStateAndTheNewOne) {
    GamepadStateParseService parser;
    Recorder recorder(parser);
    BaseControllerState old;
    old.Battery = 42;
    old.Mapped.CRO = true;
    Report report = neutralReport();
    report[29] = 80;

    // The same report twice must raise two events: the parser does not compare with the last state
    // or hold back a repeat, so a handler that wants changes alone has to compare for itself.
    parser.Update(old, report);
    parser.Update(old, report);

    ASSERT_EQ(recorder.events.size(), 2u);
    for (const auto& [raisedOld, raisedNew] : recorder.events) {
        // The old state is the caller's, battery 42 and CRO pressed, and not the state the parser
        // produced from the report before.
        EXPECT_EQ(raisedOld, old);
        // Nothing of the old state reaches the new one.
        EXPECT_EQ(raisedNew.Battery, 80);
        EXPECT_FALSE(raisedNew.Mapped.CRO);
    }
    EXPECT_EQ(recorder.events[0].second, recorder.events[1].second);
}

TEST(GamepadReportParse, HandlersAllSeeTheOldStateAsPassedWhenOneReplacesIt) {
    // A proxy keeps its last state and passes it as the old one; its handler replaces it.
    GamepadStateParseService parser;
    BaseControllerState kept;
    kept.Battery = 10;
    // This handler is added before the recorder and writes to the very object that Update gets as
    // the old state. If the parser passed that object on by reference, the recorder would see
    // battery 90 instead of 10.
    parser.KeyStateChanged.Add(
        [&](const BaseControllerState&, const BaseControllerState& newState) { kept = newState; });
    Recorder later(parser);
    Report report = neutralReport();
    report[29] = 90;

    parser.Update(kept, report);

    ASSERT_EQ(later.events.size(), 1u);
    EXPECT_EQ(later.events[0].first.Battery, 10);
    EXPECT_EQ(kept.Battery, 90);
}

TEST(GamepadReportParse, ShortReportsThrowAndRaiseNothing) {
    for (const Variant& variant : variants()) {
        const auto parser = variant.make();
        Recorder recorder(*parser);
        const Report report = neutralReport();
        // From nothing at all up to 56, one byte short of the minimum.
        for (const std::size_t length : {0, 1, 32, 56}) {
            EXPECT_THROW(parser->Update(BaseControllerState{}, std::span(report).first(length)), std::invalid_argument)
                << variant.name << " length " << length;
        }
        // The length is checked before anything is raised, so handlers do not see a state read
        // from half a report.
        EXPECT_TRUE(recorder.events.empty()) << variant.name;
        // The shortest report that holds every byte read is enough.
        parser->Update(BaseControllerState{}, std::span(report).first(GamepadStateParseService::MinimumReportLength));
        // Exactly the minimum length is accepted, and this one event is the first the recorder has
        // seen from the parser.
        EXPECT_EQ(recorder.events.size(), 1u) << variant.name;
    }
    const Report report = neutralReport();
    try {
        GamepadStateParseService().Update(BaseControllerState{}, std::span(report).first(10));
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
        // The message names both the length needed and the length received; 57 is the last byte
        // read, 56, plus one.
        EXPECT_STREQ(error.what(), "An input report needs at least 57 bytes, this one has 10");
    }
}

}  // namespace gamepad_report_tests
