/*
 * Checks the BirchPro light image in both directions: bytes into typed light settings and back,
 * and those settings through the page's JSON and back. Where an image is needed, it is one fixture
 * of 534 bytes, five animations of 105 bytes followed by nine bytes for the extend module. Byte
 * tests parse it with RgbProfileInfo and look fields up by offset, or build animations by hand and
 * write them through LightProfile. JSON tests wrap the parsed parts in a LightProfileModel, edit
 * the resulting JSON and read it with FromPageJson, expecting a model or a FormatException. Each
 * test builds its own objects, so their order does not matter.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Templates/BirchPro/Models/LightProfileModel.h"
#include "Core/Profile/Templates/BirchPro/RgbProfileInfo.h"
#include "fixtures/profiles/LightImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the template's class names are also Spruce's, which sources
// compiled in the same batch bring in with using-directives.
namespace BirchProLight {

namespace BirchPro = Dravin::Profile::Templates::BirchPro;
using BirchPro::RgbProfileInfo;
using BirchPro::Models::AmbientLightArea;
using BirchPro::Models::AnimationModel;
using BirchPro::Models::EffectSettings;
using BirchPro::Models::HSB;
using BirchPro::Models::LightEffectArea;
using BirchPro::Models::LightProfile;
using BirchPro::Models::LightProfileModel;
using BirchPro::Models::RgbEffectMode;
using Dravin::Architecture::Basic::FormatException;
using Dravin::Architecture::Basic::IndexOutOfRangeException;
using Dravin::Architecture::Basic::JsonMapper;
using Dravin::Testing::ProfileImages::birchProLightImage;
using nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// A hue takes two bytes, high byte first: 0x01 and 0x68 give 1 * 256 + 104 = 360. The index is not
// checked, so both bytes must lie inside the image.
std::int32_t hue(const Bytes& bytes, std::size_t at) { return bytes[at] * 256 + bytes[at + 1]; }

// A colour is four bytes: two of hue, one of saturation, one of brightness. ASSERT_TRUE guards the
// dereference and leaves just this helper when it fails, so the calling test goes on; the offset
// in the message tells which colour it was.
void expectHsb(const std::optional<HSB>& hsb, const Bytes& bytes, std::size_t at) {
    ASSERT_TRUE(hsb) << at;
    EXPECT_EQ(*hsb, (HSB{hue(bytes, at), bytes[at + 2], bytes[at + 3]})) << at;
}

// The common part of an area is twelve bytes: mode, single-colour brightness, two each for
// Breathing and Rainbow, three each for Phantom and Radar. The area's own colours lie further on
// in the animation and are checked apart. The four effects are dereferenced unchecked, so the area
// must hold them all.
void expectArea(const LightEffectArea& area, const Bytes& bytes, std::size_t at) {
    // Compared as a number, so a byte that matches no enumerator can be checked too.
    EXPECT_EQ(static_cast<std::int32_t>(area.Mode), bytes[at]) << at;
    EXPECT_EQ(area.SingleColorBrightness, bytes[at + 1]) << at;
    EXPECT_EQ(*area.Breathing, (EffectSettings{bytes[at + 2], bytes[at + 3]})) << at;
    EXPECT_EQ(*area.Rainbow, (EffectSettings{bytes[at + 4], bytes[at + 5]})) << at;
    EXPECT_EQ(area.Phantom->Brightness, bytes[at + 6]) << at;
    EXPECT_EQ(area.Phantom->Speed, bytes[at + 7]) << at;
    EXPECT_EQ(area.Phantom->HueOffset, bytes[at + 8]) << at;
    EXPECT_EQ(area.Radar->Brightness, bytes[at + 9]) << at;
    EXPECT_EQ(area.Radar->Speed, bytes[at + 10]) << at;
    EXPECT_EQ(area.Radar->HueOffset, bytes[at + 11]) << at;
}

// The page's profile of an image, as the light parser hands it over.
LightProfileModel pageOf(const RgbProfileInfo& image) {
    LightProfileModel model;
    // The id and index are filled in by hand, as the image supplies just the animations and the
    // extend module.
    model.ProfileId = "ProfileLight";
    model.ProfileIndex = 32;
    model.Animations = image.LightProfile->Animations;
    model.ExtendModule = image.ExtendModule;
    return model;
}

// Writes the light part by itself, 525 bytes without the extend module. The list is taken by value
// and moved in, so Serialize works on this local profile's list and not on the caller's.
Bytes written(std::vector<AnimationModel> animations) {
    LightProfile light;
    light.Animations = std::move(animations);
    return light.Serialize();
}

// Within an animation the areas' common parts stand at 0, 12 and 24, the colours fill 36 to 103
// and the total brightness is at 104. Animation a begins at 105 * a, so the fifth ends at 525,
// where the extend module starts.
TEST(BirchProRgbProfileInfo, TheFixtureRoundTripsAndFieldsSitWhereTheByteMapSays) {
    const Bytes bytes = birchProLightImage();
    RgbProfileInfo image(bytes, true);
    // The cursor stops one past the last byte read: 5 * 105 + 9 = 534.
    EXPECT_EQ(image.Cursor, 534);
    EXPECT_EQ(image.Serialize(), bytes);

    // An ASSERT, because the loop below indexes the list up to 4.
    ASSERT_EQ(image.LightProfile->Animations.size(), 5u);
    for (std::size_t a = 0; a < 5; ++a) {
        const AnimationModel& animation = image.LightProfile->Animations[a];
        const std::size_t at = 105 * a;
        expectArea(*animation.Sticks, bytes, at);
        expectArea(*animation.Keys, bytes, at + 12);
        expectArea(*animation.Ambient, bytes, at + 24);
        // The key colours follow the three areas instead of standing beside the key settings, so
        // Keys owns two separate ranges: 12 to 23 and 36 to 55. Sticks and Ambient are split in
        // the same way.
        expectHsb(animation.Keys->A, bytes, at + 36);
        expectHsb(animation.Keys->B, bytes, at + 40);
        expectHsb(animation.Keys->X, bytes, at + 44);
        expectHsb(animation.Keys->Y, bytes, at + 48);
        expectHsb(animation.Keys->DPad, bytes, at + 52);
        expectHsb(animation.Home, bytes, at + 56);
        expectHsb(animation.M, bytes, at + 60);
        expectHsb(animation.Sticks->LeftStick, bytes, at + 64);
        expectHsb(animation.Sticks->RightStick, bytes, at + 68);
        ASSERT_EQ(animation.Ambient->RGBs.size(), 8u);
        // Eight colours of four bytes: the last starts at 72 + 28 = 100 and ends at 103, right
        // before the total brightness.
        for (std::size_t j = 0; j < 8; ++j) expectHsb(animation.Ambient->RGBs[j], bytes, at + 72 + 4 * j);
        EXPECT_EQ(animation.TotalBrightness, bytes[at + 104]);
    }
    EXPECT_TRUE(image.ExtendModule->PedestalWakeUpEn);
    EXPECT_EQ(image.ExtendModule->WrielessSleepTime, bytes[526]);
    EXPECT_TRUE(image.ExtendModule->PedestalBrightnessEn);
    EXPECT_EQ(image.ExtendModule->PedestalBrightness, bytes[528]);
    // The reserve is whatever follows offset 528, five bytes in this image, and is kept as read.
    EXPECT_EQ(image.ExtendModule->ReserveBytes, Bytes(bytes.begin() + 529, bytes.end()));
}

// Animation 2 starts at 2 * 105 = 210. So 222 is its key mode (210 + 12), 262 its DPad colour (210
// + 52), 266 the first byte of Home's hue (210 + 56) and 314 its total brightness (210 + 104).
TEST(BirchProRgbProfileInfo, TheByteMapsExamplesInAnimationTwo) {
    Bytes bytes = birchProLightImage();
    bytes[222] = 3;
    bytes[262] = 0x01;
    bytes[263] = 0x68;
    bytes[264] = 0xFF;
    bytes[265] = 0x80;
    bytes[266] = 0xAB;
    bytes[314] = 0xEE;
    bytes[525] = 0;
    const RgbProfileInfo image(bytes, true);
    const AnimationModel& animation = image.LightProfile->Animations[2];
    EXPECT_EQ(animation.Keys->Mode, RgbEffectMode::Phantom);
    EXPECT_EQ(*animation.Keys->DPad, (HSB{360, 255, 128}));
    // Dividing by 256 leaves the high byte, so the low hue byte, still the fixture's, has no say
    // here.
    EXPECT_EQ(animation.Home->H / 256, 0xAB);
    EXPECT_EQ(animation.TotalBrightness, 0xEE);
    EXPECT_FALSE(image.ExtendModule->PedestalWakeUpEn);
}

// 533 bytes are one too few, and 300 bytes end inside the third animation, which runs from 210 to
// 314. A byte past 534 is accepted but does not come back on writing.
TEST(BirchProRgbProfileInfo, ShortDataFailsAndLongerDataIsCut) {
    Bytes bytes = birchProLightImage();
    EXPECT_THROW(RgbProfileInfo(Bytes(bytes.begin(), bytes.end() - 1), true), IndexOutOfRangeException);
    EXPECT_THROW(RgbProfileInfo(Bytes(300, 1), true), IndexOutOfRangeException);
    // Copied before the extra byte is added, so this is still the 534-byte image.
    const Bytes original = bytes;
    bytes.push_back(9);
    EXPECT_EQ(RgbProfileInfo(bytes, true).Serialize(), original);
}

TEST(BirchProRgbProfileInfo, OnlyThePedestalBytesMayNotComeBackAsRead) {
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t stored;
        std::uint8_t writtenBack;
        // Runs after the stored byte is set and brings other bytes into the state the case needs.
        // An empty function means there is nothing more to prepare.
        std::function<void(Bytes&)> also;
    };
    // Flag bytes of 2 and 9 read as off and come back as 0. While the brightness flag is off, the
    // writer puts 100 in place of the stored brightness, so 42 comes back as 100. That is why the
    // case with flag 9 also sets the brightness to 100: otherwise two bytes would change instead
    // of one. The unknown mode 9 and the hue 0xFFFF pass through as they are.
    const Case cases[] = {
        {"wake-up flag 2", 525, 2, 0, {}},
        {"brightness flag 9", 527, 9, 0, [](Bytes& b) { b[528] = 100; }},
        {"brightness while switched off", 528, 42, 100, [](Bytes& b) { b[527] = 0; }},
        {"100 while switched off", 528, 100, 100, [](Bytes& b) { b[527] = 0; }},
        {"a mode without a member", 12, 9, 9, {}},
        {"hue FF FF", 36, 0xFF, 0xFF, [](Bytes& b) { b[37] = 0xFF; }},
    };
    for (const Case& c : cases) {
        Bytes bytes = birchProLightImage();
        bytes[c.offset] = c.stored;
        // Calling an empty std::function throws std::bad_function_call, hence the check.
        if (c.also) c.also(bytes);
        const Bytes back = RgbProfileInfo(bytes, true).Serialize();
        EXPECT_EQ(back[c.offset], c.writtenBack) << c.name;
        // With the expected change patched into the input, comparing whole images shows that no
        // other byte moved.
        bytes[c.offset] = c.writtenBack;
        EXPECT_EQ(back, bytes) << c.name;
    }
}

TEST(BirchProLightProfile, EveryValueIsClampedOnWriting) {
    struct Case {
        const char* name;
        // Edits a default-built animation and reaches straight into Sticks, Keys, Ambient and
        // their effects, so a default AnimationModel has to come with those parts present.
        std::function<void(AnimationModel&)> set;
        // Counted from the start of the animation, not of the image.
        std::size_t offset;
        Bytes expected;
    };
    // A hue is limited to what two bytes hold, not to 360: 70000 becomes 65535, written as FF FF,
    // and -5 becomes 0. The other values, the mode among them, are limited to 0 to 255, so mode 9
    // stays 9 and mode 300 becomes 255.
    const Case cases[] = {
        {"hue 70000",
         [](AnimationModel& a) {
             a.Home = HSB{70000, 1, 2};
         },
         56,
         {0xFF, 0xFF, 1, 2}},
        {"hue -5",
         [](AnimationModel& a) {
             a.Home = HSB{-5, 1, 2};
         },
         56,
         {0, 0, 1, 2}},
        {"hue 360",
         [](AnimationModel& a) {
             a.M = HSB{360, 255, 128};
         },
         60,
         {0x01, 0x68, 0xFF, 0x80}},
        {"saturation 300, brightness -1",
         [](AnimationModel& a) {
             a.Keys->A = HSB{1, 300, -1};
         },
         36,
         {0, 1, 255, 0}},
        {"speed 300", [](AnimationModel& a) { a.Sticks->Breathing->Speed = 300; }, 3, {255}},
        {"brightness -1", [](AnimationModel& a) { a.Keys->Radar->Brightness = -1; }, 21, {0}},
        {"hue offset 256", [](AnimationModel& a) { a.Ambient->Phantom->HueOffset = 256; }, 32, {255}},
        {"mode 9", [](AnimationModel& a) { a.Keys->Mode = static_cast<RgbEffectMode>(9); }, 12, {9}},
        {"mode 300", [](AnimationModel& a) { a.Keys->Mode = static_cast<RgbEffectMode>(300); }, 12, {255}},
        {"total brightness 1000", [](AnimationModel& a) { a.TotalBrightness = 1000; }, 104, {255}},
        {"ambient colour 7",
         [](AnimationModel& a) {
             // Filling the list with eight colours makes index 7 valid whatever length a default
             // list has. Colour 7 sits at 72 + 7 * 4 = 100.
             a.Ambient->RGBs.assign(8, HSB{});
             a.Ambient->RGBs[7] = {2, 3, 4};
         },
         100,
         {0, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // The second of two animations is edited, so a case also fails if an animation after the
        // first is written at the wrong place.
        std::vector<AnimationModel> animations(2);
        c.set(animations[1]);
        const Bytes bytes = written(std::move(animations));
        // Two animations still give the full 525 bytes. The ASSERT also keeps the slice below
        // within bounds.
        ASSERT_EQ(bytes.size(), 525u);
        // Compares as many bytes as the case lists: speed 300 looks at the single byte 105 + 3 =
        // 108.
        EXPECT_EQ(Bytes(bytes.begin() + 105 + c.offset, bytes.begin() + 105 + c.offset + c.expected.size()), c.expected)
            << c.name;
    }
}

TEST(BirchProLightProfile, WritingAlwaysGivesFiveAnimationsAndAbsentPartsAsZeros) {
    const RgbProfileInfo image(birchProLightImage(), true);
    // A reference into the image's own list, so the image has to outlive it; the lists below are
    // copies.
    const auto& held = image.LightProfile->Animations;
    const Bytes fixture = birchProLightImage();
    const Bytes fixtureLight(fixture.begin(), fixture.begin() + 525);

    EXPECT_EQ(written({}), Bytes(525, 0));

    // The surplus is cut from the end: animations six and seven go, the first five stay in order.
    std::vector<AnimationModel> seven = held;
    seven.push_back(held[0]);
    seven.push_back(held[1]);
    EXPECT_EQ(written(seven), fixtureLight);

    // Two animations fill 2 * 105 = 210 bytes, and the other 315 are zero.
    std::vector<AnimationModel> two(held.begin(), held.begin() + 2);
    Bytes expected(fixtureLight.begin(), fixtureLight.begin() + 210);
    expected.resize(525, 0);
    EXPECT_EQ(written(two), expected);

    // Without Keys, both of its ranges are zero: the settings at 12 and the five colours at 36.
    // The sticks before them are still written; they match fixture offset 315 because animation 3
    // (3 * 105) is now the first.
    AnimationModel noKeys = held[3];
    noKeys.Keys.reset();
    Bytes bytes = written({noKeys});
    EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 24), Bytes(12, 0));
    EXPECT_EQ(Bytes(bytes.begin() + 36, bytes.begin() + 56), Bytes(20, 0));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), Bytes(fixtureLight.begin() + 315, fixtureLight.begin() + 327));

    // Absence at three depths: a single colour, one effect inside an area, and a whole area.
    AnimationModel absentParts = held[3];
    absentParts.Home.reset();
    absentParts.Sticks->Radar.reset();
    absentParts.Ambient.reset();
    bytes = written({absentParts});
    EXPECT_EQ(Bytes(bytes.begin() + 56, bytes.begin() + 60), Bytes(4, 0));
    // Radar is the last effect of the area, three bytes at 9 to 11.
    EXPECT_EQ(Bytes(bytes.begin() + 9, bytes.begin() + 12), Bytes(3, 0));
    // A missing Ambient clears its settings here and its eight colours at 72 to 103, and leaves
    // the offsets of what follows as they were.
    EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.begin() + 36), Bytes(12, 0));
    EXPECT_EQ(Bytes(bytes.begin() + 72, bytes.begin() + 104), Bytes(32, 0));
}

TEST(BirchProLightProfile, WritingCompletesTheHeldAnimationsInPlace) {
    const RgbProfileInfo image(birchProLightImage(), true);
    AnimationModel threeColours = image.LightProfile->Animations[0];
    // Three colours cover 12 bytes, so 72 to 83 still match the fixture and the five missing
    // colours give 20 zero bytes.
    threeColours.Ambient->RGBs.resize(3);
    threeColours.M.reset();
    LightProfile light;
    light.Animations = {threeColours};
    const Bytes bytes = light.Serialize();
    const Bytes fixture = birchProLightImage();
    EXPECT_EQ(Bytes(bytes.begin() + 72, bytes.begin() + 84), Bytes(fixture.begin() + 72, fixture.begin() + 84));
    EXPECT_EQ(Bytes(bytes.begin() + 84, bytes.begin() + 104), Bytes(20, 0));
    // Serialize fills gaps in the animations it holds, so after the call the model shows eight
    // ambient colours and a zero M. The list itself keeps its one animation: the padding to five
    // exists in the bytes alone.
    ASSERT_EQ(light.Animations.size(), 1u);
    EXPECT_EQ(light.Animations[0].Ambient->RGBs.size(), 8u);
    EXPECT_EQ(light.Animations[0].M, HSB{});

    // The limits are also checked directly: six animations are cut to five and eleven ambient
    // colours to eight.
    EXPECT_EQ(LightProfile::NormalizeAnimations(
                  {threeColours, threeColours, threeColours, threeColours, threeColours, threeColours})
                  .size(),
              5u);
    EXPECT_EQ(LightProfile::NormalizeAmbientRgbs(std::vector<HSB>(11, HSB{1, 2, 3})).size(), 8u);
    EXPECT_EQ(LightProfile::ToByte(-7), 0);
    EXPECT_EQ(LightProfile::ToByte(256), 255);
}

TEST(BirchProLightProfileModel, AnImageThroughThePagesJsonTextComesBackByteForByte) {
    const Bytes bytes = birchProLightImage();
    const RgbProfileInfo image(bytes, true);
    // Going through text drops whatever the JSON tree holds beyond what JSON can express, so the
    // model is rebuilt from what a page could really send.
    const std::string text = pageOf(image).ToJson().dump();
    const auto page = LightProfileModel::FromPageJson(JsonMapper::ParseText(text));
    EXPECT_EQ(page->ProfileId, "ProfileLight");
    EXPECT_EQ(page->ProfileIndex, 32);

    // The image is put together from the page's animations and extend module. The page's id and
    // index are not passed on, and the bytes match without them.
    RgbProfileInfo back;
    back.LightProfile = std::make_shared<LightProfile>();
    back.LightProfile->Animations = page->Animations;
    back.ExtendModule = page->ExtendModule;
    EXPECT_EQ(back.Serialize(), bytes);
}

// These checks rely on ordered_json keeping keys in the order of insertion; plain nlohmann::json
// would return them sorted.
TEST(BirchProLightProfileModel, AreasWriteTheirSharedKeysFirst) {
    const ordered_json json = pageOf(RgbProfileInfo(birchProLightImage(), true)).ToJson();
    const auto keysOf = [](const ordered_json& object) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : object.items()) keys.push_back(key);
        return keys;
    };
    const std::vector<std::string> shared{"Mode", "SingleColorBrightness", "Breathing", "Rainbow", "Phantom", "Radar"};
    // Appends an area's own keys to a copy of the shared ones, so the expected order is shared
    // first, own last.
    const auto with = [&](std::vector<std::string> own) {
        std::vector<std::string> keys = shared;
        keys.insert(keys.end(), own.begin(), own.end());
        return keys;
    };
    EXPECT_EQ(keysOf(json), (std::vector<std::string>{"ProfileId", "ProfileIndex", "Animations", "ExtendModule"}));
    const ordered_json& animation = json["Animations"][0];
    EXPECT_EQ(keysOf(animation),
              (std::vector<std::string>{"Home", "M", "Keys", "Sticks", "Ambient", "TotalBrightness"}));
    EXPECT_EQ(keysOf(animation["Keys"]), with({"A", "B", "X", "Y", "DPad"}));
    EXPECT_EQ(keysOf(animation["Sticks"]), with({"LeftStick", "RightStick"}));
    EXPECT_EQ(keysOf(animation["Ambient"]), with({"RGBs"}));
    EXPECT_EQ(keysOf(animation["Keys"]["Phantom"]), (std::vector<std::string>{"Brightness", "Speed", "HueOffset"}));
    EXPECT_EQ(keysOf(animation["Home"]), (std::vector<std::string>{"H", "S", "B"}));
    // The mode goes out as its number, not as a name, and the reserve as a list rather than as
    // encoded text.
    EXPECT_TRUE(animation["Keys"]["Mode"].is_number());
    EXPECT_TRUE(json["ExtendModule"]["ReserveBytes"].is_array());
}

TEST(BirchProLightProfileModel, AProfileOfAnotherShapeIsRefusedNamingTheKey) {
    const ordered_json good = pageOf(RgbProfileInfo(birchProLightImage(), true)).ToJson();
    struct Case {
        const char* name;
        std::function<void(ordered_json&)> change;
        // Searched for with its quotes, so 'Animations' is not found in a message about
        // 'Animations[1]'.
        const char* key;
    };
    // The reserve must hold exactly five numbers that fit a byte, so four, six and a 256 are each
    // refused. A hue of 1e12 is far above 2147483647, the largest 32-bit value. The last case
    // replaces the root, which has no key, so the message names the document instead.
    const Case cases[] = {
        {"4 reserve bytes", [](ordered_json& j) { j["ExtendModule"]["ReserveBytes"].erase(0); },
         "'ExtendModule.ReserveBytes'"},
        {"6 reserve bytes", [](ordered_json& j) { j["ExtendModule"]["ReserveBytes"].push_back(1); },
         "'ExtendModule.ReserveBytes'"},
        {"a reserve byte of 256", [](ordered_json& j) { j["ExtendModule"]["ReserveBytes"][2] = 256; },
         "'ExtendModule.ReserveBytes[2]'"},
        {"animations as an object", [](ordered_json& j) { j["Animations"] = ordered_json::object(); }, "'Animations'"},
        {"an animation as a number", [](ordered_json& j) { j["Animations"][1] = 7; }, "'Animations[1]'"},
        {"ambient colours as text", [](ordered_json& j) { j["Animations"][0]["Ambient"]["RGBs"] = "none"; },
         "'Animations[0].Ambient.RGBs'"},
        {"an ambient colour as a number", [](ordered_json& j) { j["Animations"][0]["Ambient"]["RGBs"][3] = 0; },
         "'Animations[0].Ambient.RGBs[3]'"},
        {"a hue beyond 32 bits", [](ordered_json& j) { j["Animations"][4]["Home"]["H"] = 1e12; },
         "'Animations[4].Home.H'"},
        {"a mode as text", [](ordered_json& j) { j["Animations"][0]["Keys"]["Mode"] = "Radar"; },
         "'Animations[0].Keys.Mode'"},
        {"another class", [](ordered_json& j) { j = 5; }, "the JSON document"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so one change cannot hide behind another.
        ordered_json json = good;
        c.change(json);
        try {
            LightProfileModel::FromPageJson(json);
            // Reached when nothing was thrown. An exception of another type passes the catch below
            // and fails the test as well.
            ADD_FAILURE() << c.name << " was taken";
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << c.name << ": " << e.what();
        }
    }

    // Absent parts are written as zeros, so they are taken.
    ordered_json partial = good;
    // Null and left out are not the same for an area: a null Keys leaves the model without Keys,
    // while an Ambient that was left out keeps the one a new animation starts with. A missing
    // extend module stays absent.
    partial.erase("ExtendModule");
    partial["Animations"][0]["Keys"] = nullptr;
    partial["Animations"][1].erase("Ambient");
    const auto model = LightProfileModel::FromPageJson(partial);
    EXPECT_FALSE(model->ExtendModule);
    EXPECT_FALSE(model->Animations[0].Keys);
    EXPECT_TRUE(model->Animations[1].Ambient);
}

// A reserve the page leaves null or out is none, whatever the letter case of its key; the
// model shows it as null again, and an empty list is still refused.
TEST(BirchProLightProfileModel, ANullOrMissingReserveReadsAsNoneAndShowsAsNull) {
    const ordered_json good = pageOf(RgbProfileInfo(birchProLightImage(), true)).ToJson();
    struct Case {
        const char* name;
        std::function<void(ordered_json&)> change;
    };
    // In the third case the original five bytes are still there under ReserveBytes. The null is
    // added after them, and the later of two keys that differ in letter case wins.
    const Case cases[] = {
        {"null", [](ordered_json& j) { j["ExtendModule"]["ReserveBytes"] = nullptr; }},
        {"left out", [](ordered_json& j) { j["ExtendModule"].erase("ReserveBytes"); }},
        {"null under a key in other letters, last",
         [](ordered_json& j) { j["ExtendModule"]["reservebytes"] = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ordered_json json = good;
        c.change(json);
        const auto model = LightProfileModel::FromPageJson(json);
        ASSERT_TRUE(model->ExtendModule);
        EXPECT_EQ(model->ExtendModule->ReserveBytes, Bytes{});
        // The rest of the module is still read when its reserve is absent.
        EXPECT_EQ(model->ExtendModule->PedestalBrightness, good["ExtendModule"]["PedestalBrightness"]);
        // Assigning to an existing key keeps its position, which matters because comparing two
        // ordered_json objects takes key order into account.
        auto shown = good;
        shown["ExtendModule"]["ReserveBytes"] = nullptr;
        EXPECT_EQ(model->ToJson(), shown);
        // A second pass checks that the null the model writes can be read again with the same
        // result.
        EXPECT_EQ(LightProfileModel::FromPageJson(model->ToJson())->ToJson(), shown);
    }

    ordered_json given = good;
    // This key is new, so it lands after ExtendModule. The later assignment to ExtendModule
    // changes that entry in place and does not move it, so the module with 9, 8, 7, 6, 5 remains
    // the last one and is the one read.
    given["extendmodule"] = good["ExtendModule"];
    given["extendmodule"]["ReserveBytes"] = ordered_json::array({9, 8, 7, 6, 5});
    given["ExtendModule"]["ReserveBytes"] = nullptr;
    EXPECT_EQ(LightProfileModel::FromPageJson(given)->ExtendModule->ReserveBytes, (Bytes{9, 8, 7, 6, 5}))
        << "the last module counts";

    // An empty list is a list of the wrong length, unlike null, which stands for no reserve.
    ordered_json empty = good;
    empty["ExtendModule"]["ReserveBytes"] = ordered_json::array();
    EXPECT_THROW(LightProfileModel::FromPageJson(empty), FormatException);
}

// A page may leave animations and ambient colours out as null, in the list or in its
// place: each reads as an empty one, as if the page had sent it empty.
TEST(BirchProLightProfileModel, NullAnimationsAndAmbientColoursReadAsEmptyOnes) {
    const ordered_json good = pageOf(RgbProfileInfo(birchProLightImage(), true)).ToJson();
    struct Case {
        const char* name;
        // The two edits describe the same page, once with null and once with an empty list or
        // object, and both must read alike.
        std::function<void(ordered_json&)> nulled;
        std::function<void(ordered_json&)> emptied;
    };
    const Case cases[] = {
        {"no animations", [](ordered_json& j) { j["Animations"] = nullptr; },
         [](ordered_json& j) { j["Animations"] = ordered_json::array(); }},
        {"no animations, the key in other letters",
         [](ordered_json& j) {
             j.erase("Animations");
             j["animations"] = nullptr;
         },
         [](ordered_json& j) { j["Animations"] = ordered_json::array(); }},
        {"a null animation", [](ordered_json& j) { j["Animations"][1] = nullptr; },
         [](ordered_json& j) { j["Animations"][1] = ordered_json::object(); }},
        {"every animation null",
         [](ordered_json& j) {
             j["Animations"] = ordered_json::array({nullptr, nullptr});
         },
         [](ordered_json& j) {
             j["Animations"] = ordered_json::array({ordered_json::object(), ordered_json::object()});
         }},
        {"no ambient colours", [](ordered_json& j) { j["Animations"][2]["Ambient"]["RGBs"] = nullptr; },
         [](ordered_json& j) { j["Animations"][2]["Ambient"]["RGBs"] = ordered_json::array(); }},
        {"a null ambient colour", [](ordered_json& j) { j["Animations"][0]["Ambient"]["RGBs"][3] = nullptr; },
         [](ordered_json& j) { j["Animations"][0]["Ambient"]["RGBs"][3] = ordered_json::object(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ordered_json nulled = good;
        c.nulled(nulled);
        ordered_json emptied = good;
        c.emptied(emptied);
        const auto model = LightProfileModel::FromPageJson(nulled);
        EXPECT_EQ(model->Animations, LightProfileModel::FromPageJson(emptied)->Animations);
        // Guards the check above: if both edits had no effect, their results would be equal too,
        // but they would also equal the unedited page.
        EXPECT_NE(model->Animations, LightProfileModel::FromPageJson(good)->Animations);
        EXPECT_EQ(model->ExtendModule->ReserveBytes, LightProfileModel::FromPageJson(good)->ExtendModule->ReserveBytes);
    }

    // A null keeps its place in the list: there are still five animations and eight colours, entry
    // 1 and colour 3 have default values, and animation 2 has not moved up.
    ordered_json holes = good;
    holes["Animations"][1] = nullptr;
    holes["Animations"][0]["Ambient"]["RGBs"][3] = nullptr;
    const auto model = LightProfileModel::FromPageJson(holes);
    ASSERT_EQ(model->Animations.size(), 5u);
    EXPECT_EQ(model->Animations[1], AnimationModel{});
    EXPECT_EQ(model->Animations[0].Ambient->RGBs.size(), 8u);
    EXPECT_EQ(model->Animations[0].Ambient->RGBs[3], HSB{});
    EXPECT_EQ(model->Animations[2], LightProfileModel::FromPageJson(good)->Animations[2]);
}

}  // namespace BirchProLight
