/*
 * Checks the light profile image as bytes, as objects and as page JSON, down to its animations,
 * keyframes and colours. Bytes are parsed into nested modules and serialized back; FromPageJson
 * builds the same kind of object from page JSON, so serializing it must yield the bytes of the
 * fixture image. The 511 bytes split into one config byte, a 501-byte light section and a 9-byte
 * extension, and the offsets in the checks follow from that. Some values change on the way: speeds
 * are stored reversed, and the pedestal brightness is replaced on writing while its switch is off.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"
#include "ProfileFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Dravin::Profile::Templates::Spruce;
using namespace Dravin::Profile::Templates::Spruce::Models;
using Dravin::Architecture::Basic::ArgumentException;
using Dravin::Architecture::Basic::FormatException;
using Dravin::Architecture::Basic::IndexOutOfRangeException;
using Dravin::Testing::ProfileFixtures::cleanLightImage;
using Dravin::Testing::ProfileFixtures::cleanLightPageJson;
using Dravin::Testing::ProfileFixtures::keysOf;
using nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Parses a module from its own bytes alone, so positions in the small tests count from the start
// of that module, not of the whole image.
template <typename Module>
Module parsed(Bytes bytes) {
    return Module(std::move(bytes));
}

}  // namespace

TEST(RgbProfileInfo, ACleanImageRoundTripsAndFieldsSitWhereTheByteMapSays) {
    const Bytes bytes = cleanLightImage();
    RgbProfileInfo image(bytes, true);
    EXPECT_EQ(image.Cursor, 511);
    EXPECT_EQ(image.Serialize(), bytes);

    EXPECT_EQ(image.RgbConfigIndex, bytes[0]);
    ASSERT_EQ(image.LightProfile->Animations.size(), 4u);
    // An animation takes 4 header bytes plus 8 keyframes of 15 bytes, 124 in total, and the first
    // one starts at byte 1.
    for (std::size_t a = 0; a < 4; ++a) {
        const AnimationInfo& animation = *image.LightProfile->Animations[a];
        EXPECT_EQ(animation.KeyFrameCount, bytes[1 + 124 * a]);
        EXPECT_EQ(animation.EffectCount, bytes[2 + 124 * a]);
        EXPECT_EQ(animation.Speed, 20 - bytes[3 + 124 * a]);
        EXPECT_EQ(animation.Brightness, bytes[4 + 124 * a]);
        ASSERT_EQ(animation.Keyframes.size(), 8u);
        for (std::size_t k = 0; k < 8; ++k) {
            ASSERT_EQ(animation.Keyframes[k]->RGBs.size(), 5u);
            for (std::size_t c = 0; c < 5; ++c) {
                const KeyframeRGB& colour = *animation.Keyframes[k]->RGBs[c];
                // The last colour, with a = 3, k = 7 and c = 4, sits at 5 + 372 + 105 + 12 = 494
                // and ends at 496.
                const std::size_t at = 5 + 124 * a + 15 * k + 3 * c;
                EXPECT_EQ(colour.R, bytes[at]);
                EXPECT_EQ(colour.G, bytes[at + 1]);
                EXPECT_EQ(colour.B, bytes[at + 2]);
            }
        }
    }
    // The animations end at byte 496. The audio flag follows at 497, the effect index at 498 and
    // the LED colour at 499 to 501; the extension runs from 502 to 510.
    EXPECT_TRUE(image.LightProfile->AudioReactiveMode);
    EXPECT_EQ(image.LightProfile->UserEffectIndex, bytes[498]);
    EXPECT_EQ(image.LightProfile->ProfileLed, KeyframeRGB::FromRGB(bytes[499], bytes[500], bytes[501]).ToString());
    EXPECT_EQ(image.ExtendModule->WrielessSleepTime, bytes[503]);
    EXPECT_EQ(image.ExtendModule->ReserveBytes, Bytes(bytes.begin() + 506, bytes.end()));
}

TEST(RgbProfileInfo, ShortImagesFailAndLongerOnesAreCut) {
    Bytes bytes = cleanLightImage();
    // At 510 just one reserve byte is missing, and that must fail too rather than give a shorter
    // ReserveBytes.
    for (const std::size_t length : {0u, 500u, 506u, 510u}) {
        EXPECT_THROW(RgbProfileInfo(Bytes(bytes.begin(), bytes.begin() + length), true), IndexOutOfRangeException)
            << length;
    }
    Bytes longer = bytes;
    longer.resize(600, 9);
    EXPECT_EQ(RgbProfileInfo(longer, true).Serialize(), bytes);

    // Without parsing, nothing is read.
    EXPECT_FALSE(RgbProfileInfo(Bytes(3, 0), false).LightProfile);
}

TEST(AnimationInfo, SpeedIsStoredReversed) {
    // Reading gives 20 minus the stored byte, but not below 0, so 21 and 200 both read as 0.
    const std::vector<std::pair<std::uint8_t, std::int32_t>> reads{{0, 20}, {5, 15}, {20, 0}, {21, 0}, {200, 0}};
    for (const auto& [stored, speed] : reads) {
        Bytes bytes(124, 0);
        bytes[2] = stored;
        EXPECT_EQ(parsed<AnimationInfo>(bytes).Speed, speed) << int{stored};
    }
    // Writing stores the distance between the speed and 20, capped at 20: 25 gives 5, while -3
    // gives 23 and so 20. INT32_MIN is a case of its own because 20 minus it does not fit in 32
    // bits.
    const std::vector<std::pair<std::int32_t, std::uint8_t>> writes{
        {20, 0}, {15, 5}, {0, 20}, {25, 5}, {40, 20}, {1000, 20}, {-3, 20}, {INT32_MIN, 20}, {INT32_MAX, 20}};
    for (const auto& [speed, stored] : writes) {
        AnimationInfo animation = parsed<AnimationInfo>(Bytes(124, 0));
        animation.Speed = speed;
        EXPECT_EQ(animation.Serialize()[2], stored) << speed;
    }
}

TEST(ExtendModule1, PedestalBrightnessIs100WhileItsSwitchIsOff) {
    // The third byte is the switch and the fourth the brightness, so 37 survives in the second row
    // and becomes 100 in the others. Flag bytes of 2 read as false and are written as 0.
    const std::vector<std::pair<Bytes, Bytes>> cases{
        {{1, 2, 0, 37, 9, 8, 7, 6, 5}, {1, 2, 0, 100, 9, 8, 7, 6, 5}},
        {{0, 2, 1, 37, 0, 0, 0, 0, 0}, {0, 2, 1, 37, 0, 0, 0, 0, 0}},
        {{2, 0, 2, 37, 0, 0, 0, 0, 0}, {0, 0, 0, 100, 0, 0, 0, 0, 0}},
    };
    for (const auto& [bytes, written] : cases) {
        auto module = parsed<ExtendModule1>(bytes);
        EXPECT_EQ(module.Serialize(), written);
    }
}

TEST(LightProfile, ProfileLedTexts) {
    LightProfile light = parsed<LightProfile>(Bytes(501, 0));
    // Sets the text on the shared light object and returns the last three serialized bytes, where
    // the LED colour lies. A text that cannot be converted throws from Serialize, not from the
    // assignment.
    const auto ledBytes = [&](std::optional<std::string> text) {
        light.ProfileLed = std::move(text);
        const Bytes bytes = light.Serialize();
        return Bytes(bytes.end() - 3, bytes.end());
    };
    Bytes stored(501, 0);
    stored[498] = 255;
    stored[499] = 128;
    EXPECT_EQ(parsed<LightProfile>(stored).ProfileLed, "#FF8000");
    EXPECT_EQ(ledBytes("#FF8000"), (Bytes{255, 128, 0}));
    EXPECT_EQ(ledBytes("ff8000"), (Bytes{255, 128, 0}));

    // Writing wants six digits with or without the leading #, so the short form #FFF fails here
    // although FromHex takes three digits.
    for (const auto& text : std::vector<std::optional<std::string>>{std::nullopt, "#FFF", "#FF80001"}) {
        try {
            ledBytes(text);
            ADD_FAILURE() << text.value_or("absent");
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Color not valid");
        }
    }
    EXPECT_THROW(ledBytes("GG0000"), FormatException);
}

TEST(KeyframeRGB, FactoriesAndTexts) {
    // Three digits are doubled one by one, so #1A3 means 0x11, 0xAA, 0x33.
    const std::vector<std::pair<std::string, std::vector<std::int32_t>>> hexes{
        {"#FF8000", {255, 128, 0}}, {"#ff8000", {255, 128, 0}}, {"#1A3", {0x11, 0xAA, 0x33}}, {"#000", {0, 0, 0}}};
    for (const auto& [text, rgb] : hexes) {
        const auto colour = KeyframeRGB::FromHex(text);
        EXPECT_EQ((std::vector<std::int32_t>{colour.R, colour.G, colour.B}), rgb) << text;
    }
    // Unlike the LED text, FromHex insists on the #, and a trailing space is refused too.
    for (const std::string text : {"FF8000", "#FF800", "#GG0000", "#FF8000 ", ""}) {
        try {
            KeyframeRGB::FromHex(text);
            ADD_FAILURE() << text;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.what(), "Invalid hex string: " + text);
        }
    }

    EXPECT_EQ(KeyframeRGB::FromRGB(Dravin::Models::RGB(1, 171, 255)).ToString(), "#01ABFF");
    // The first argument, 9, is the alpha value and is dropped.
    EXPECT_EQ(KeyframeRGB::FromColor(Dravin::Architecture::Basic::Color::FromArgb(9, 10, 11, 12)).Serialize(),
              (Bytes{10, 11, 12}));

    Bytes bytes(15);
    // Steps of 17 are steps of 0x11, so the bytes read 00, 11, 22 up to EE in hex.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 17);
    EXPECT_EQ(parsed<KeyframeProfile>(bytes).ToString(), "#001122,#334455,#667788,#99AABB,#CCDDEE");
}

TEST(RgbProfileInfo, JsonKeysAndOrder) {
    const ordered_json json = cleanLightPageJson();
    EXPECT_EQ(keysOf(json), (std::vector<std::string>{"ProfileId", "ProfileName", "ProfileIndex", "RgbConfigIndex",
                                                      "LightProfile", "ExtendModule"}));
    EXPECT_EQ(json["ProfileId"], "ProfileLight");
    EXPECT_TRUE(json["ProfileName"].is_null());
    EXPECT_EQ(keysOf(json["LightProfile"]),
              (std::vector<std::string>{"AudioReactiveMode", "UserEffectIndex", "ProfileLed", "Animations"}));
    const ordered_json& animation = json["LightProfile"]["Animations"][1];
    EXPECT_EQ(keysOf(animation),
              (std::vector<std::string>{"KeyFrameCount", "EffectCount", "Speed", "Brightness", "Keyframes"}));
    // Page JSON carries the decoded speed: 15 stands for a stored byte of 5.
    EXPECT_EQ(animation["Speed"], 15);
    EXPECT_EQ(keysOf(animation["Keyframes"][0]), (std::vector<std::string>{"RGBs"}));
    EXPECT_EQ(keysOf(animation["Keyframes"][0]["RGBs"][4]), (std::vector<std::string>{"R", "G", "B"}));
    EXPECT_EQ(keysOf(json["ExtendModule"]),
              (std::vector<std::string>{"PedestalWakeUpEn", "WrielessSleepTime", "PedestalBrightnessEn",
                                        "PedestalBrightness", "ReserveBytes"}));
    EXPECT_TRUE(json["ExtendModule"]["ReserveBytes"].is_array());
    EXPECT_EQ(json["ExtendModule"]["ReserveBytes"].size(), 5u);
}

TEST(RgbProfileInfo, PageJsonReadsBackToTheSameBytes) {
    ordered_json json = cleanLightPageJson();
    const auto image = RgbProfileInfo::FromPageJson(json);
    EXPECT_EQ(image->ProfileId, "ProfileLight");
    EXPECT_EQ(image->ProfileIndex, 32);
    EXPECT_EQ(image->Serialize(), cleanLightImage());

    json["LightProfile"]["Animations"][0]["Speed"] = 25;
    json["lightprofile"] = json["LightProfile"];  // keys are matched regardless of letter case
    json.erase("LightProfile");
    // Byte 3 is the speed of the first animation: 25 is 5 away from 20.
    EXPECT_EQ(RgbProfileInfo::FromPageJson(json)->Serialize()[3], 5);
}

TEST(RgbProfileInfo, PageJsonOfAnotherShapeIsRefused) {
    struct Case {
        const char* what;
        void (*change)(ordered_json&);
        const char* message;
    };
    // The rows each spoil one spot of an otherwise good JSON, and the message must give its path
    // with indexes from 0. An erased key is reported in the same way as a null one.
    const std::vector<Case> cases{
        {"3 animations", [](ordered_json& j) { j["LightProfile"]["Animations"].erase(3); },
         "JSON key 'LightProfile.Animations' must hold exactly 4 animations, not 3"},
        {"5 animations",
         [](ordered_json& j) { j["LightProfile"]["Animations"].push_back(j["LightProfile"]["Animations"][0]); },
         "JSON key 'LightProfile.Animations' must hold exactly 4 animations, not 5"},
        {"a null animation", [](ordered_json& j) { j["LightProfile"]["Animations"][2] = nullptr; },
         "JSON key 'LightProfile.Animations[2]' must hold an object, not null"},
        {"7 keyframes", [](ordered_json& j) { j["LightProfile"]["Animations"][1]["Keyframes"].erase(0); },
         "JSON key 'LightProfile.Animations[1].Keyframes' must hold exactly 8 keyframes, not 7"},
        {"6 colours",
         [](ordered_json& j) {
             auto& rgbs = j["LightProfile"]["Animations"][3]["Keyframes"][7]["RGBs"];
             rgbs.push_back(rgbs[0]);
         },
         "JSON key 'LightProfile.Animations[3].Keyframes[7].RGBs' must hold exactly 5 colours, not 6"},
        {"4 reserve bytes", [](ordered_json& j) { j["ExtendModule"]["ReserveBytes"].erase(0); },
         "JSON key 'ExtendModule.ReserveBytes' must hold exactly 5 bytes, not 4"},
        {"a null reserve", [](ordered_json& j) { j["ExtendModule"]["ReserveBytes"] = nullptr; },
         "JSON key 'ExtendModule.ReserveBytes' must hold an array, not null"},
        {"no light profile", [](ordered_json& j) { j.erase("LightProfile"); },
         "JSON key 'LightProfile' must hold an object, not null"},
        {"no extension", [](ordered_json& j) { j["ExtendModule"] = nullptr; },
         "JSON key 'ExtendModule' must hold an object, not null"},
        {"an effect index above a byte", [](ordered_json& j) { j["LightProfile"]["UserEffectIndex"] = 256; },
         "JSON key 'LightProfile.UserEffectIndex' must hold an integer from 0 to 255, not the number 256"},
    };
    for (const auto& c : cases) {
        ordered_json json = cleanLightPageJson();
        c.change(json);
        try {
            RgbProfileInfo::FromPageJson(json);
            ADD_FAILURE() << c.what;
        } catch (const FormatException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
}
