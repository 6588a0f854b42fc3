/*
 * Holds two JSON writers for controller input to the same output: the direct InputStateJsonWriter
 * and the nlohmann document. One filled-in record is compared with a stored golden text, then
 * altered case by case while the two writers are compared with each other. Further tests cover
 * appending to a buffer, refusal of malformed UTF-8 and the order of the colour zones. A change to
 * the output format therefore has to be made in both writers and in the golden text.
 */
#include "Core/Models/InputStateJsonWriter.h"
#include "Core/Models/KeyStateArgs.h"
#include "KeyStateArgsGolden.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <vector>

using namespace Dravin::Models;

namespace {

// The record behind KeyStateArgsGolden.
KeyStateArgs goldenArgs() {
    BaseControllerState next;
    next.AudioJackStatus = 1;
    next.CalMode = 2;
    next.CalStatus = 200;
    next.ChargeStatus = 3;
    next.Battery = 87;
    next.AnimationIndex = 4;
    // RGBs is optional and starts empty, so it needs a value before it can be dereferenced to add
    // zones.
    next.RGBs.emplace();
    (*next.RGBs)["rgb0"] = RGB(255, 0, 128);
    (*next.RGBs)["rgb1"] = RGB(10, 20, 30);
    (*next.RGBs)["rgb2"] = RGB(0, 255, 0);
    next.MacroStatus = 5;

    KeyState& mapped = next.Mapped;
    mapped.DPad_Up = mapped.CIR = mapped.R2 = mapped.View = mapped.Home = mapped.FL2 = true;
    mapped.DPad_Left_Up = mapped.FR3 = mapped.Ext1 = mapped.Ext8 = true;
    mapped.LeftTrigger = 0.25;
    mapped.RightTrigger = 1.0;
    mapped.LeftStick = StickPoint(0.6, -0.7);
    mapped.RightStick = StickPoint(-0.55, 0.5);
    mapped.GyroX = -120;
    mapped.GyroY = 35;
    mapped.GyroZ = 7;
    mapped.AccelX = 4096;
    mapped.AccelY = -4096;
    mapped.AccelZ = 0;

    // Sets none of the buttons set in Mapped, so a writer that swapped the two key states could
    // not produce the golden text. RightTrigger keeps its default.
    KeyState& original = next.Original;
    original.DPad_Right = original.TRI = original.L2 = original.R3 = original.Share = original.Camera = true;
    original.M = original.DPad_Down_Left = original.FL3 = original.Ext4 = true;
    original.LeftTrigger = 0.125;
    original.LeftStick = StickPoint(-0.75, 0.875);
    original.RightStick = StickPoint(0.5, -0.5);
    original.GyroX = 1;
    original.GyroY = -2;
    original.GyroZ = 3;
    original.AccelX = -4;
    original.AccelY = 5;
    original.AccelZ = -6;

    // The old state is left at its defaults, so the golden text also covers a state without
    // colours.
    return KeyStateArgs("4026531841", BaseControllerState{}, next);
}

// ordered_json keeps keys in the order they were added, where plain json would sort them. The
// argument 2 is the indentation per level, which the direct writer has to match.
std::string documentText(const KeyStateArgs& args) { return nlohmann::ordered_json(args).dump(2); }

}  // namespace

TEST(InputStateJson, BothWritersProduceTheGoldenDocument) {
    const KeyStateArgs args = goldenArgs();
    // Each writer is compared with the stored text, since comparing them only with each other
    // would miss a change made to both.
    EXPECT_EQ(InputStateJsonWriter::ToJson(args), KeyStateArgsGolden);
    EXPECT_EQ(documentText(args), KeyStateArgsGolden);
}

TEST(InputStateJson, DirectWriterAgreesWithTheDocumentOnAwkwardValues) {
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*change)(KeyStateArgs&);
    };
    const std::vector<Case> cases = {
        {"numbers that are not finite become null",
         [](KeyStateArgs& a) {
             // JSON has no form for NaN or infinity, and the document library writes null for
             // them.
             a.newState.Mapped.LeftTrigger = std::numeric_limits<double>::quiet_NaN();
             a.newState.Mapped.RightTrigger = std::numeric_limits<double>::infinity();
             a.newState.Original.LeftStick.x = -std::numeric_limits<double>::infinity();
         }},
        {"short and long number forms",
         [](KeyStateArgs& a) {
             // This sum is not exactly 0.3 and needs 17 significant digits to read back as the
             // same double. The other values cover exponents, negative zero and the smallest
             // positive double.
             a.newState.Mapped.LeftTrigger = 0.1 + 0.2;
             a.newState.Mapped.RightTrigger = 1e-7;
             a.newState.Mapped.LeftStick = StickPoint(-0.0, 1e21);
             a.newState.Mapped.RightStick = StickPoint(std::numeric_limits<double>::denorm_min(), -1.0 / 3);
         }},
        {"integer extremes",
         [](KeyStateArgs& a) {
             // The negative limit has no positive counterpart in 32 bits, so a writer that negates
             // before printing digits would overflow.
             a.newState.Mapped.GyroX = std::numeric_limits<std::int32_t>::min();
             a.newState.Mapped.GyroY = std::numeric_limits<std::int32_t>::max();
             a.newState.CalStatus = 255;
             (*a.newState.RGBs)["rgb0"] = RGB(-32768, 32767, -1);
         }},
        {"texts that need escaping",
         [](KeyStateArgs& a) { a.deviceId = "quote\" slash\\ tab\t nl\n bell\x07 del\x7f"; }},
        {"text beyond ASCII", [](KeyStateArgs& a) { a.deviceId = "手柄 é"; }},
        {"colours set but empty", [](KeyStateArgs& a) { a.oldState.RGBs.emplace(); }},
        {"zone keys that need escaping or are long",
         [](KeyStateArgs& a) {
             (*a.newState.RGBs)["zone \"7\"\n"] = RGB(1, 2, 3);
             (*a.newState.RGBs)[std::string(200, 'k')] = RGB(4, 5, 6);
         }},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so one change cannot carry over into the next.
        KeyStateArgs args = goldenArgs();
        c.change(args);
        EXPECT_EQ(InputStateJsonWriter::ToJson(args), documentText(args)) << c.name;
    }
}

TEST(InputStateJson, WriteAppendsToTheBuffer) {
    std::string out = "prefix:";
    InputStateJsonWriter::Write(out, goldenArgs());
    EXPECT_TRUE(out.starts_with("prefix:"));
    // The prefix is 7 characters long. What follows must be the complete document, with the
    // earlier content still in front.
    EXPECT_EQ(out.substr(7), KeyStateArgsGolden);
}

TEST(InputStateJson, InvalidUtf8IsRefusedLikeTheDocumentLibrary) {
    KeyStateArgs args = goldenArgs();
    // The byte 0xFF cannot occur in UTF-8. Both writers must throw the same exception type, so
    // callers need only one handler for either of them.
    args.deviceId = "bad\xff";
    EXPECT_THROW(InputStateJsonWriter::ToJson(args), nlohmann::json::type_error);
    EXPECT_THROW(documentText(args), nlohmann::json::type_error);
}

TEST(InputStateJson, ColoursKeepTheOrderTheyWereSetIn) {
    BaseControllerState state;
    // Colours that were never set give null, which differs from the empty object of colours that
    // were set but hold no zones.
    EXPECT_TRUE(nlohmann::ordered_json(state)["RGBs"].is_null());

    state.RGBs.emplace();
    // Sorting by text would give rgb1, rgb10, rgb2 and sorting by number rgb1, rgb2, rgb10, so
    // this order survives only if insertion order is kept.
    for (const char* key : {"rgb2", "rgb10", "rgb1"}) (*state.RGBs)[key] = RGB(1, 2, 3);
    (*state.RGBs)["rgb10"] = RGB(4, 5, 6);  // an existing key keeps its place

    const auto json = nlohmann::ordered_json(state);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json["RGBs"].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"rgb2", "rgb10", "rgb1"}));
    // Shows that the second assignment replaced the value, though the key stayed in the middle.
    EXPECT_EQ(json["RGBs"]["rgb10"].dump(), R"({"R":4,"G":5,"B":6})");
}
