/*
 * Tests the conversion between a basic profile image and the JSON profile that the settings page
 * works with. An image is parsed, turned into a model and written as JSON; on the way back, JSON
 * becomes a model, which the parser combines with an original image into a new one. Going from
 * model to image requires OrginalProfile to be set beforehand, since blocks without a counterpart
 * on the page are taken from it. Round trips in both directions check values exactly, and the
 * remaining tests fix the order of keys and the exception for each kind of bad input.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/LightProfileModel.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/SampleKeyProfile.h"
#include "Core/Profile/Models/TriggerProfile.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"
#include "ProfileFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Dravin::Profile::Templates::Spruce;
using namespace Dravin::Profile::Templates::Spruce::Parsers;
namespace Page = Dravin::Profile::Models;
using Dravin::Architecture::Basic::ArgumentException;
using Dravin::Architecture::Basic::FormatException;
using Dravin::Architecture::Basic::InvalidOperationException;
using Dravin::Architecture::Basic::JsonMapper;
using Dravin::Architecture::Basic::KeyNotFoundException;
using Dravin::Architecture::Event::Object;
using Dravin::Testing::ProfileFixtures::cleanBasicImage;
using Dravin::Testing::ProfileFixtures::keysOf;
using nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The 20 buttons in image order, followed by the two triggers that share the same map. The first
// 20 entries are also used by index to build the page's keys.
const std::vector<std::string> keyOrder{"Up",  "Under", "Left", "Right", "L1", "R1",  "L3",  "R3",
                                        "CRO", "CIR",   "SQU",  "TRI",   "PS", "Sel", "Sta", "Camera",
                                        "FL1", "FL2",   "FR1",  "FR2",   "L2", "R2"};

std::shared_ptr<Page::ProfileModel> toModel(const Bytes& bytes, std::int32_t slot) {
    BasicProfileParser parser;
    BasicProfileInfo image(bytes);
    // The slot is set by hand after parsing and decides the model's ProfileId and ProfileIndex. No
    // original profile is needed in this direction.
    image.ProfileIndex = slot;
    return std::dynamic_pointer_cast<Page::ProfileModel>(parser.ToProfileModel(image));
}

Page::ProfileModel fromPage(const ordered_json& json) { return JsonMapper::FromJson<Page::ProfileModel>(json); }

// The parser's OrginalProfile must be set before this call. The image's ProfileIndex plays no part
// in the returned bytes.
Bytes toBytes(BasicProfileParser& parser, const Page::ProfileModel& model) {
    return std::dynamic_pointer_cast<BasicProfileInfo>(parser.ToDeviceProfile(model))->Serialize();
}

std::shared_ptr<BasicProfileInfo> original() { return std::make_shared<BasicProfileInfo>(cleanBasicImage()); }

ordered_json curve(int type, int curvature, std::vector<std::pair<int, int>> points) {
    // Starting from an explicit array keeps the value a list even when there are no points; a
    // default JSON value would be null.
    ordered_json list = ordered_json::array();
    for (const auto& [x, y] : points) list.push_back({{"x", x}, {"y", y}});
    return {{"type", type}, {"curvature", curvature}, {"points", list}};
}

ordered_json deadzone(int b, int e, int ab, int ae) {
    return {{"beginDeadzone", b}, {"endDeadzone", e}, {"beginAntiDeadzone", ab}, {"endAntiDeadzone", ae}};
}

// The wheel list must hold five names in the order outline, up, under, left, right, as they are
// read by index without a check. stickSensitivity is fixed at 0 and has to come back as 0 for the
// exact comparison to hold.
ordered_json advanceMap(int output, bool h, bool yaw, bool v, int cross, int ratio, int dpi,
                        std::vector<std::string> wheel) {
    return {{"outputType", output},
            {"reverseHorizontal", h},
            {"reverseHorizontal_Yaw", yaw},
            {"reverseVertical", v},
            {"cross", cross},
            {"axisRatio", ratio},
            {"mouseDpi", dpi},
            {"wheelMapping",
             {{"outline", wheel[0]}, {"up", wheel[1]}, {"under", wheel[2]}, {"left", wheel[3]}, {"right", wheel[4]}}},
            {"stickSensitivity", 0}};
}

// A profile as the page writes it, with every key in its declared place and only values a
// controller can hold, so it comes back from the image exactly.
ordered_json pageProfile() {
    ordered_json keys = ordered_json::object();
    // Lists of zero to three mapped keys, chosen by k % 4, while turbo and toggle follow k % 5 and
    // k % 3. Neighbouring keys therefore differ, and a shift by one position shows. R1 at k = 5,
    // for instance, gets turbo 8, the list {"KB_F1"} and no toggle.
    const std::vector<std::vector<std::string>> maps{{}, {"KB_F1"}, {"MS_WHEEL_UP", "Sta"}, {"NC", "CRO", "RSUp"}};
    for (std::size_t k = 0; k < 20; ++k) {
        keys[keyOrder[k]] = {{"key",
                              {{"turbo", k % 5 == 0 ? static_cast<int>(k + 3) : 0},
                               {"mapKeys", maps[k % 4]},
                               {"toggleOnPress", k % 3 == 0}}}};
    }
    // The explicit array() matters for short lists: a single string in braces may be taken as the
    // string itself, and empty braces would give null.
    keys["L2"] = {{"key", {{"turbo", 2}, {"mapKeys", ordered_json::array({"L2"})}, {"toggleOnPress", false}}},
                  {"deadzone", deadzone(10, 90, 0, 100)},
                  {"hairTrigger", {{"enabled", true}, {"mode", 1}, {"beginRange", 15}, {"endRange", 85}}},
                  {"curve", curve(1, 50, {{20, 30}, {50, 50}, {70, 90}})}};
    keys["R2"] = {{"key", {{"turbo", 0}, {"mapKeys", ordered_json::array()}, {"toggleOnPress", true}}},
                  {"deadzone", deadzone(0, 100, 5, 95)},
                  {"hairTrigger", {{"enabled", false}, {"mode", 1}, {"beginRange", 10}, {"endRange", 90}}},
                  {"curve", curve(0, 100, {{25, 25}, {50, 50}, {75, 75}})}};

    const auto stick = [](bool raw, ordered_json dz, ordered_json c, ordered_json map) {
        return ordered_json{{"rawEnabled", raw}, {"deadzone", dz}, {"curve", c}, {"advanceMap", map}};
    };
    // outputTriggerRange and mappingType stay 0 in both sensors. The other values differ between
    // Aim and Tilt, so swapping the two blocks would be noticed.
    const auto motion = [](int orientation, const char* key, int behavior, ordered_json dz, ordered_json c,
                           ordered_json map) {
        return ordered_json{{"outputTriggerRange", 0},
                            {"mappingType", 0},
                            {"orientation", orientation},
                            {"triggerKey", key},
                            {"activateBehavior", behavior},
                            {"deadzone", dz},
                            {"curve", c},
                            {"advanceMap", map}};
    };
    // The order of members counts, because ordered_json compares objects in sequence. Curve points
    // lie within the deadzone of their own stick, trigger or sensor: the Right stick has points at
    // 5, 25 and 45 inside 0..50, with outputs 15 to 55 inside 10..60. A name with a three-byte
    // character covers text that is not plain ASCII.
    return {
        {"ProfileId", "Profile2"},
        {"ProfileIndex", 2},
        {"BasicInfo",
         {{"ProfileName", "Mein Profil \xE2\x9C\x93"},
          {"motor",
           {{"leftMotor", 4},
            {"rightMotor", 1},
            {"ltMotor", 0},
            {"rtMotor", 3},
            {"ltMotorForcibly", false},
            {"ltMotorSync", true},
            {"rtMotorForcibly", true},
            {"rtMotorSync", false}}},
          {"audio",
           {{"audioEnable", true}, {"audioVolume", 80}, {"audioMixer", 5}, {"micMute", 0}, {"micSensitivity", 12}}},
          {"extend",
           {{"swapLS2DPad", false},
            {"dpadDiagonalLockEnable", true},
            {"xinputAbxyChange", true},
            {"switchAbxyChange", false},
            {"reportRate", 2},
            {"autoSleep", 0},
            {"sensorQuickMode", false},
            {"stickResolution", 2},
            {"animationIndex", 9}}}}},
        {"KeyProfiles", keys},
        {"TouchKeyProfiles", ordered_json::object()},
        {"Sticks",
         {{"Left", stick(false, deadzone(5, 100, 0, 100), curve(2, 60, {{10, 5}, {50, 40}, {95, 99}}),
                         advanceMap(2, true, false, true, 1, 55, 45, {"Up", "Under", "Left", "Right", "NC"}))},
          {"Right", stick(true, deadzone(0, 50, 10, 60), curve(1, 1, {{5, 15}, {25, 35}, {45, 55}}),
                          advanceMap(4, false, false, false, 0, 50, 90, {"NC", "NC", "NC", "NC", "NC"}))}}},
        {"Motion",
         {{"Aim", motion(0, "L2", 1, deadzone(3, 97, 0, 100), curve(1, 30, {{20, 20}, {50, 55}, {80, 85}}),
                         advanceMap(4, true, true, false, 0, 40, 70, {"NC", "NC", "NC", "NC", "NC"}))},
          {"Tilt", motion(2, "FR1", 0, deadzone(5, 100, 0, 100), curve(3, 90, {{25, 25}, {50, 50}, {75, 75}}),
                          advanceMap(1, false, false, true, 0, 50, 50, {"NC", "NC", "NC", "NC", "NC"}))}}},
    };
}

}  // namespace

TEST(BasicProfileParser, PageProfileToImageAndBackGivesTheSameProfile) {
    const ordered_json page = pageProfile();
    BasicProfileParser parser;
    parser.OrginalProfile = original();
    const Bytes bytes = toBytes(parser, fromPage(page));
    ASSERT_EQ(bytes.size(), 480u);

    // The slot has to be 2, since ProfileId "Profile2" and ProfileIndex 2 in the page are rebuilt
    // from it and not from the bytes.
    const auto back = toModel(bytes, 2);
    EXPECT_EQ(back->ToJson(), page) << back->ToJson().dump(1);
}

TEST(BasicProfileParser, ACleanImageToProfileAndBackGivesTheSameBytes) {
    const Bytes bytes = cleanBasicImage();
    const auto model = toModel(bytes, 1);
    BasicProfileParser parser;
    // The original is the same image, so the blocks that are taken over from it also match byte
    // for byte.
    parser.OrginalProfile = std::make_shared<BasicProfileInfo>(bytes);
    // Through the page's JSON, as a save brings it back.
    EXPECT_EQ(toBytes(parser, fromPage(model->ToJson())), bytes);
    // And with the typed records as they are.
    EXPECT_EQ(toBytes(parser, *model), bytes);
}

TEST(BasicProfileParser, ModelKeysAreInImageOrder) {
    const auto model = toModel(cleanBasicImage(), 5);
    EXPECT_EQ(model->ProfileId, "ProfileShift");
    EXPECT_EQ(model->ProfileIndex, 5);
    EXPECT_EQ(keysOf(model->KeyProfiles), keyOrder);
    EXPECT_EQ(keysOf(model->Sticks), (std::vector<std::string>{"Left", "Right"}));
    EXPECT_EQ(keysOf(model->Motion), (std::vector<std::string>{"Aim", "Tilt"}));
    EXPECT_TRUE(model->TouchKeyProfiles.empty());
    // Buttons and triggers sit in one map with different record types. As gives a null pointer
    // when the entry holds another type, so these lines check which type was stored.
    EXPECT_NE(model->KeyProfiles.at("Up").As<Page::SampleKeyProfile>(), nullptr);
    EXPECT_NE(model->KeyProfiles.at("R2").As<Page::TriggerProfile>(), nullptr);

    // Slot 5 is named ProfileShift above, while a number without a name of its own becomes plain
    // text.
    EXPECT_EQ(toModel(cleanBasicImage(), 77)->ProfileId, "77");
}

TEST(BasicProfileParser, PedalsAndWheelComeFromTheOriginalProfile) {
    ordered_json page = pageProfile();
    // Entries are added under names that the image cannot take from the page: a pedal, a touch key
    // and the wheel. They must be ignored without an error and leave the bytes as they were.
    page["KeyProfiles"]["LeftPedal"] = page["KeyProfiles"]["L2"];
    page["TouchKeyProfiles"]["TouchLeft"] = page["KeyProfiles"]["Up"];
    page["Sticks"]["Wheel"] = page["Sticks"]["Left"];
    page["ProfileIndex"] = 3;

    BasicProfileParser parser;
    parser.OrginalProfile = original();
    const auto image = std::dynamic_pointer_cast<BasicProfileInfo>(parser.ToDeviceProfile(fromPage(page)));
    // The page's index 3 is not carried over, so a caller that needs the slot on the image has to
    // set it.
    EXPECT_EQ(image->ProfileIndex, 0);
    // These comparisons are between pointers: the new image shares the blocks with the original
    // and does not copy them. Changing a pedal or the wheel through one image changes it in the
    // other too.
    EXPECT_EQ(image->LeftPedal, parser.OrginalProfile->LeftPedal);
    EXPECT_EQ(image->RightPedal, parser.OrginalProfile->RightPedal);
    EXPECT_EQ(image->Wheel, parser.OrginalProfile->Wheel);
    EXPECT_EQ(image->Serialize(), toBytes(parser, fromPage(pageProfile())));
}

TEST(BasicProfileParser, MissingEntriesFail) {
    BasicProfileParser parser;
    parser.OrginalProfile = original();
    // One entry is removed from each map, and both kinds of key are covered: a button and a
    // trigger.
    const std::vector<std::pair<std::string, std::string>> removed{
        {"KeyProfiles", "FR2"}, {"KeyProfiles", "R2"}, {"Sticks", "Right"}, {"Motion", "Tilt"}};
    for (const auto& [map, key] : removed) {
        ordered_json page = pageProfile();
        page[map].erase(key);
        try {
            parser.ToDeviceProfile(fromPage(page));
            ADD_FAILURE() << key;
        } catch (const KeyNotFoundException& e) {
            // The message must quote the key that was looked up, so that the entry can be found
            // from the error alone.
            EXPECT_NE(std::string(e.what()).find("'" + key + "'"), std::string::npos) << e.what();
        }
    }

    ordered_json page = pageProfile();
    // A part that is null and a part of the wrong type are told apart: null gives
    // InvalidOperationException, text in place of a number gives FormatException.
    page["KeyProfiles"]["CRO"] = {{"key", nullptr}};
    EXPECT_THROW(parser.ToDeviceProfile(fromPage(page)), InvalidOperationException);
    page["KeyProfiles"]["CRO"] = {{"key", {{"turbo", "fast"}}}};
    EXPECT_THROW(parser.ToDeviceProfile(fromPage(page)), FormatException);
    // The page is rebuilt because the broken CRO entry would still throw and hide the result for
    // the curve.
    page = pageProfile();
    page["Sticks"]["Left"]["curve"] = nullptr;
    EXPECT_THROW(parser.ToDeviceProfile(fromPage(page)), InvalidOperationException);
}

// The page's key map is read entry by entry after the rest of the page, so its errors
// name the entry as well as the key inside it.
TEST(BasicProfileParser, AKeyEntryOfTheWrongShapeIsNamed) {
    BasicProfileParser parser;
    parser.OrginalProfile = original();
    // Expected texts are matched as part of the message. The path grows with the depth of the
    // fault, from the entry itself to a value two levels inside it, as in
    // 'KeyProfiles.CRO.key.turbo'.
    const std::vector<std::pair<std::function<void(ordered_json&)>, std::string>> cases{
        {[](auto& j) { j["KeyProfiles"]["L2"] = ordered_json::array(); }, "'KeyProfiles.L2' must hold an object"},
        {[](auto& j) { j["KeyProfiles"]["R2"]["deadzone"] = "wide"; }, "'KeyProfiles.R2.deadzone'"},
        {[](auto& j) { j["KeyProfiles"]["CRO"]["key"]["turbo"] = "fast"; }, "'KeyProfiles.CRO.key.turbo'"},
    };
    for (const auto& [edit, text] : cases) {
        ordered_json page = pageProfile();
        edit(page);
        try {
            parser.ToDeviceProfile(fromPage(page));
            ADD_FAILURE() << text;
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    }
}

TEST(BasicProfileParser, RefusesOtherKindsAndAMissingOriginal) {
    BasicProfileParser parser;
    // The message is the same for each refused type; the class name of the object that was passed
    // in travels in ParamName.
    const auto expectWrongType = [](auto&& call, const std::string& className) {
        try {
            call();
            ADD_FAILURE() << className;
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), "Wrong profile type");
            EXPECT_EQ(e.ParamName(), className);
        }
    };
    const RgbProfileInfo light(Dravin::Testing::ProfileFixtures::cleanLightImage(), true);
    expectWrongType([&] { parser.ToProfileModel(light); }, "RgbProfileInfo");
    // The original is set first so that the refusal can only come from the model's type. It is
    // removed again below to get the other error with a valid model.
    parser.OrginalProfile = original();
    expectWrongType([&] { parser.ToDeviceProfile(Page::LightProfileModel{}); }, "LightProfileModel");

    parser.OrginalProfile.reset();
    EXPECT_THROW(parser.ToDeviceProfile(fromPage(pageProfile())), InvalidOperationException);
}

TEST(BasicProfileParser, TwoKeysOfOneNameFail) {
    BasicProfileInfo image(cleanBasicImage());
    // Index 1 is "Under", so the image now has "Up" twice. The second must raise an error, as
    // overwriting the first would silently lose a key.
    image.KeyProfiles[1]->KeyName = "Up";
    BasicProfileParser parser;
    EXPECT_THROW(parser.ToProfileModel(image), ArgumentException);
}
