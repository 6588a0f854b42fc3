/*
 * Pins down the CedarPro light image at three levels: the 635-byte layout read and written by
 * RgbProfileInfo, the conversion of one animation by AnimationParser, and the shape
 * PageLightProfile demands of the page's JSON. An animation is shown to the page as a mode, one
 * colour, a speed and a brightness; saving starts from the mode's preset and puts those values in,
 * so the remaining colours are the preset's and not the image's. The tests therefore compare with
 * presets, except for the fixture built to match them.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Templates/CedarPro/Models/PageLightProfile.h"
#include "Core/Profile/Templates/CedarPro/Parsers/AnimationParser.h"
#include "Core/Profile/Templates/CedarPro/Parsers/RGBPresets.h"
#include "Core/Profile/Templates/CedarPro/RgbProfileInfo.h"
#include "fixtures/profiles/LightImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A namespace of its own: the template's class names are also Spruce's, which sources
// compiled in the same batch bring in with using-directives.
namespace CedarProLight {

namespace CedarPro = Dravin::Profile::Templates::CedarPro;
using CedarPro::RgbProfileInfo;
using CedarPro::Models::AnimationInfo;
using CedarPro::Models::AnimationMode;
using CedarPro::Models::AnimationModel;
using CedarPro::Models::KeyframeRGB;
using CedarPro::Models::PageLightProfile;
using CedarPro::Parsers::AnimationParser;
using CedarPro::Parsers::RGBPresets;
using Dravin::Architecture::Basic::FormatException;
using Dravin::Architecture::Basic::HSL;
using Dravin::Architecture::Basic::IndexOutOfRangeException;
using Dravin::Architecture::Basic::InvalidOperationException;
using Dravin::Architecture::Basic::JsonMapper;
using Dravin::Architecture::Basic::KeyNotFoundException;
using Dravin::Testing::ProfileImages::cedarProLightImage;
using Dravin::Testing::ProfileImages::cedarProPresetLightImage;
using nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// A plain value for comparing colours; the defaulted equality compares the three channels.
struct Rgb {
    std::int32_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Copies one colour out of an animation. The at() calls throw on an index out of range, so a
// preset with too few keyframes or colours fails the test instead of being read past its end.
Rgb colourOf(const AnimationInfo& animation, std::size_t keyframe, std::size_t colour) {
    const KeyframeRGB& c = *animation.Keyframes.at(keyframe)->RGBs.at(colour);
    return {c.R, c.G, c.B};
}

// Always sets a colour, so a test that needs a model without one has to reset it afterwards.
AnimationModel model(AnimationMode mode, HSL colour, std::int32_t speed, std::int32_t brightness) {
    AnimationModel m;
    m.Mode = mode;
    m.Color = colour;
    m.Speed = speed;
    m.Brightness = brightness;
    return m;
}

constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb RED{255, 0, 0};

TEST(CedarProRgbProfileInfo, TheFixtureRoundTripsAndFieldsSitWhereTheByteMapSays) {
    const Bytes bytes = cedarProLightImage();
    RgbProfileInfo image(bytes, true);
    // 635 = 1 mode byte + 5 * 124 animation bytes + 14 bytes of flags, profile colour, settings
    // and reserve, so the reader must end exactly here.
    EXPECT_EQ(image.Cursor, 635);
    EXPECT_EQ(image.Serialize(), bytes);

    EXPECT_EQ(image.RgbConfigIndex, bytes[0]);
    ASSERT_EQ(image.LightProfile->Animations.size(), 5u);
    for (std::size_t a = 0; a < 5; ++a) {
        const AnimationInfo& animation = *image.LightProfile->Animations[a];
        // An animation is 4 header bytes and 8 keyframes of 5 colours with 3 bytes each: 4 + 120 =
        // 124. The last one starts at 497 and ends at 620, just before the audio flag at 621.
        const std::size_t at = 1 + 124 * a;
        EXPECT_EQ(animation.KeyFrameCount, bytes[at]) << a;
        EXPECT_EQ(animation.EffectCount, bytes[at + 1]) << a;
        // Speed is stored inverted, 20 minus the speed the program works with, so a stored 8 is
        // read as 12.
        EXPECT_EQ(animation.Speed, 20 - bytes[at + 2]) << a;
        EXPECT_EQ(animation.Brightness, bytes[at + 3]) << a;
        for (std::size_t k = 0; k < 8; ++k) {
            for (std::size_t c = 0; c < 5; ++c) {
                // Colours start after the mode byte and the 4 header bytes, hence 5. Keyframe 2,
                // colour 1 of animation 1 is at 5 + 124 + 30 + 3 = 162.
                const std::size_t rgb = 5 + 124 * a + 15 * k + 3 * c;
                EXPECT_EQ(colourOf(animation, k, c), (Rgb{bytes[rgb], bytes[rgb + 1], bytes[rgb + 2]})) << rgb;
            }
        }
    }
    EXPECT_TRUE(image.LightProfile->AudioReactiveMode);
    EXPECT_EQ(image.LightProfile->UserEffectIndex, bytes[622]);
    EXPECT_EQ(image.LightProfile->ProfileLed, KeyframeRGB::FromRGB(bytes[623], bytes[624], bytes[625]).ToString());
    EXPECT_TRUE(image.ExtendModule->PedestalWakeUpEn);
    EXPECT_EQ(image.ExtendModule->WrielessSleepTime, bytes[627]);
    EXPECT_TRUE(image.ExtendModule->PedestalBrightnessEn);
    EXPECT_EQ(image.ExtendModule->PedestalBrightness, bytes[629]);
    EXPECT_EQ(image.ExtendModule->ReserveBytes, Bytes(bytes.begin() + 630, bytes.end()));
}

TEST(CedarProRgbProfileInfo, ShortDataFailsAndLongerDataIsCut) {
    Bytes bytes = cedarProLightImage();
    // One byte less than the layout needs is an error; one byte more is dropped, so the image
    // written back has the slot's length again.
    EXPECT_THROW(RgbProfileInfo(Bytes(bytes.begin(), bytes.end() - 1), true), IndexOutOfRangeException);
    const Bytes original = bytes;
    bytes.push_back(9);
    EXPECT_EQ(RgbProfileInfo(bytes, true).Serialize(), original);
}

TEST(CedarProRgbProfileInfo, TheBytesThatDoNotComeBackAsRead) {
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t stored;
        // What a read followed by a write leaves at the offset. A stored speed above 20 comes back
        // as 20, the byte for speed 0; the flag values 2 and 7 come back as 0; the pedestal
        // brightness comes back as 100 when its flag is not on.
        std::uint8_t writtenBack;
        // A second edit for cases that depend on two bytes, applied after the stored byte is set.
        // It is empty elsewhere and must be tested before the call, since calling an empty
        // std::function throws.
        std::function<void(Bytes&)> also;
    };
    const Case cases[] = {
        {"speed 21 of animation 0", 3, 21, 20, {}},
        {"speed 255 of animation 4", 499, 255, 20, {}},
        {"speed 20 of animation 2", 251, 20, 20, {}},
        {"audio flag 2", 621, 2, 0, {}},
        {"wake-up flag 7", 626, 7, 0, {}},
        {"brightness flag 2 drops the brightness", 629, 42, 100, [](Bytes& b) { b[628] = 2; }},
        {"brightness off keeps 100", 629, 100, 100, [](Bytes& b) { b[628] = 0; }},
    };
    for (const Case& c : cases) {
        Bytes bytes = cedarProLightImage();
        bytes[c.offset] = c.stored;
        if (c.also) c.also(bytes);
        EXPECT_EQ(RgbProfileInfo(bytes, true).Serialize()[c.offset], c.writtenBack) << c.name;
    }
}

TEST(CedarProRgbProfileInfo, AnImageBuiltInMemoryWritesWhatItHolds) {
    RgbProfileInfo image(cedarProLightImage(), true);
    // The profile colour is held as text and turned into bytes only on writing, so assigning a bad
    // value goes unnoticed until Serialize.
    image.LightProfile->ProfileLed = "#12";
    try {
        image.Serialize();
        FAIL() << "a three-digit profile colour was written";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Color not valid");
    }
    // Writing checks no count: the page's profile is checked before it is converted.
    RgbProfileInfo again(cedarProLightImage(), true);
    // The written image shrinks by one animation to 511 bytes instead of being padded, which would
    // move the settings forward over the fifth animation's place.
    again.LightProfile->Animations.pop_back();
    EXPECT_EQ(again.Serialize().size(), 635u - 124u);
}

TEST(CedarProAnimationParser, TheSlotDefaultStandsForEffectFive) {
    struct Case {
        std::int32_t effect;
        // The animation's position, which matters only for effect 5. Positions outside 0 to 4,
        // such as 7 and -1, fall back to Colorful. Another effect is taken as the mode itself,
        // even 9, which has no named mode.
        std::int32_t index;
        AnimationMode mode;
    };
    const Case cases[] = {
        {5, 0, AnimationMode::Colorful},  {5, 1, AnimationMode::Breath},         {5, 2, AnimationMode::StaticColor},
        {5, 3, AnimationMode::Rainbow},   {5, 4, AnimationMode::Colorful},       {5, 7, AnimationMode::Colorful},
        {5, -1, AnimationMode::Colorful}, {2, 3, AnimationMode::Breath},         {0, 1, AnimationMode::Colorful},
        {4, 2, AnimationMode::Off},       {9, 0, static_cast<AnimationMode>(9)},
    };
    RgbProfileInfo image(cedarProLightImage(), true);
    AnimationInfo animation = *image.LightProfile->Animations[0];
    for (const Case& c : cases) {
        animation.EffectCount = c.effect;
        EXPECT_EQ(AnimationParser::ToAppModel(animation, c.index).Mode, c.mode) << c.effect << " at " << c.index;
    }
}

TEST(CedarProAnimationParser, ThePageSeesTheFirstColourAsRoundedHslAndTheSpeedAndBrightness) {
    struct Case {
        Rgb first;
        // HSL values are rounded to whole numbers. For 10, 20, 30 the lightness is (30 + 10) / 2 /
        // 255 = 7.84 %, shown as 8, the saturation 20 / 40 = 50 %, and the hue 60 * (4 - 10 / 20)
        // = 210.
        HSL shown;
    };
    const Case cases[] = {
        {RED, HSL(0, 100, 50)},
        {{0, 128, 128}, HSL(180, 100, 25)},  // lightness 25.098
        {{255, 128, 0}, HSL(30, 100, 50)},   // hue 30.118
        {{10, 20, 30}, HSL(210, 50, 8)},     // saturation exactly 50, lightness 7.84
        {BLACK, HSL(0, 0, 0)},
    };
    RgbProfileInfo image(cedarProLightImage(), true);
    AnimationInfo animation = *image.LightProfile->Animations[1];
    for (const Case& c : cases) {
        *animation.Keyframes[0]->RGBs[0] = KeyframeRGB::FromRGB(c.first.r, c.first.g, c.first.b);
        const AnimationModel shown = AnimationParser::ToAppModel(animation, 1);
        // The colour is optional, so its presence is asserted before it is dereferenced.
        ASSERT_TRUE(shown.Color);
        EXPECT_EQ(*shown.Color, c.shown) << c.first.r << "," << c.first.g << "," << c.first.b;
        EXPECT_EQ(shown.Speed, animation.Speed);
        EXPECT_EQ(shown.Brightness, animation.Brightness);
    }
    // The first keyframe is emptied before the keyframes themselves are cleared, because this line
    // still needs keyframe 0 to exist. Either way there is no first colour to show, and both give
    // the same exception.
    animation.Keyframes[0]->RGBs.clear();
    EXPECT_THROW(AnimationParser::ToAppModel(animation, 1), InvalidOperationException);
    animation.Keyframes.clear();
    EXPECT_THROW(AnimationParser::ToAppModel(animation, 1), InvalidOperationException);
}

TEST(CedarProAnimationParser, AStaticColourSaveIsThePresetWithTheModelsColourSpeedAndBrightness) {
    const auto animation = AnimationParser::ToDeviceModel(model(AnimationMode::StaticColor, HSL(0, 100, 50), 12, 80));
    EXPECT_EQ(animation->KeyFrameCount, 1);
    EXPECT_EQ(animation->EffectCount, 3);
    ASSERT_EQ(animation->Keyframes.size(), 8u);
    // The model's colour fills all five colours of the first keyframe. With a keyframe count of 1
    // the other seven are still present but black, which keeps the animation at its fixed 124
    // bytes.
    for (std::size_t c = 0; c < 5; ++c) EXPECT_EQ(colourOf(*animation, 0, c), RED) << c;
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t c = 0; c < 5; ++c) EXPECT_EQ(colourOf(*animation, k, c), BLACK) << k << "," << c;
    }
    const Bytes bytes = animation->Serialize();
    ASSERT_EQ(bytes.size(), 124u);
    // The inverted speed: 20 - 12 = 8.
    EXPECT_EQ(bytes[2], 8);
    EXPECT_EQ(bytes[3], 80);
}

TEST(CedarProAnimationParser, EachModesPresetKeepsItsColoursButTheFirst) {
    const std::array<Rgb, 7> rainbow{{RED, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, RED}};
    // Colorful shifts this row by one for each colour: keyframe k, colour c takes entry (k + c) %
    // 7, so neighbouring colours are one step apart. Keyframe 6, colour 4 takes entry 10 % 7 = 3,
    // which is 255, 128, 0.
    const std::array<Rgb, 7> sequence{
        {{0, 128, 128}, {0, 255, 0}, {255, 255, 0}, {255, 128, 0}, RED, {128, 0, 128}, {0, 0, 255}}};
    const Rgb blue{0, 0, 255};
    const HSL blueHsl(240, 100, 50);

    struct Case {
        AnimationMode mode;
        std::int32_t keyFrameCount;
        std::int32_t effect;
        // The preset's colour c of keyframe k, before the model's colour goes in.
        std::function<Rgb(std::size_t, std::size_t)> preset;
        // True where the model's colour replaces all five colours of keyframe 0, false where it
        // replaces the first alone. Even Off takes the model's colour in that one place.
        bool wholeFirstKeyframe;
    };
    const Case cases[] = {
        {AnimationMode::Rainbow, 7, 1, [&](std::size_t k, std::size_t) { return k < 7 ? rainbow[k] : BLACK; }, false},
        {AnimationMode::Colorful, 7, 0,
         [&](std::size_t k, std::size_t c) { return k < 7 ? sequence[(k + c) % 7] : BLACK; }, false},
        {AnimationMode::Breath, 2, 2,
         [](std::size_t k, std::size_t) {
             return k == 0 ? Rgb{0, 255, 229} : BLACK;
         },
         true},
        {AnimationMode::Off, 1, 4, [](std::size_t, std::size_t) { return BLACK; }, false},
    };
    for (const Case& c : cases) {
        // Blue is the model's colour because it differs from what these presets hold in keyframe
        // 0, colour 0, so a replacement that did not happen would show.
        const auto animation = AnimationParser::ToDeviceModel(model(c.mode, blueHsl, 3, 40));
        EXPECT_EQ(animation->KeyFrameCount, c.keyFrameCount);
        EXPECT_EQ(animation->EffectCount, c.effect);
        EXPECT_EQ(animation->Speed, 3);
        EXPECT_EQ(animation->Brightness, 40);
        for (std::size_t k = 0; k < 8; ++k) {
            for (std::size_t j = 0; j < 5; ++j) {
                // This local hides the helper function of the same name from here to the end of
                // the inner loop, so the helper can be called outside it but not after this line.
                const bool model = k == 0 && (j == 0 || c.wholeFirstKeyframe);
                EXPECT_EQ(colourOf(*animation, k, j), model ? blue : c.preset(k, j))
                    << static_cast<int>(c.mode) << " keyframe " << k << " colour " << j;
            }
        }
    }
}

TEST(CedarProAnimationParser, PresetsAreTheTablesValuesAndAFreshCopyEachTime) {
    struct Case {
        AnimationMode mode;
        std::shared_ptr<AnimationInfo> (*factory)();
    };
    const Case cases[] = {{AnimationMode::StaticColor, &RGBPresets::StaticColor},
                          {AnimationMode::Breath, &RGBPresets::Breath},
                          {AnimationMode::Rainbow, &RGBPresets::Rainbow},
                          {AnimationMode::Colorful, &RGBPresets::Colorful},
                          {AnimationMode::Off, &RGBPresets::Off}};
    for (const Case& c : cases) {
        auto first = AnimationParser::Preset(c.mode);
        EXPECT_EQ(first->Speed, 8);
        EXPECT_EQ(first->Brightness, 50);
        EXPECT_EQ(first->Serialize(), c.factory()->Serialize());
        // Taken before the changes below. If Preset handed out a shared object, the edited green
        // channel and speed would turn up in the next call's bytes, and one save could spoil the
        // presets of later ones.
        const Bytes unchanged = first->Serialize();
        first->Keyframes[3]->RGBs[2]->G = 77;
        first->Speed = 1;
        EXPECT_EQ(AnimationParser::Preset(c.mode)->Serialize(), unchanged) << static_cast<int>(c.mode);
    }
    // These are the colours before a model's colour goes in; a save would replace this one, as
    // StaticColor's whole first keyframe takes the model's colour.
    EXPECT_EQ(colourOf(*RGBPresets::StaticColor(), 0, 4), (Rgb{0, 255, 225}));
    EXPECT_EQ(colourOf(*RGBPresets::Colorful(), 6, 4), (Rgb{255, 128, 0}));
    EXPECT_EQ(colourOf(*RGBPresets::Colorful(), 3, 0), (Rgb{255, 128, 0}));
}

TEST(CedarProAnimationParser, ModesWithoutAPresetOrAModelWithoutAColourAreRefused) {
    // Effect 5 is valid in an image, where it stands for the position's default, but it is no mode
    // to save: ToAppModel has already replaced it by a real one.
    for (const auto mode : {AnimationMode::Unknow, static_cast<AnimationMode>(5), static_cast<AnimationMode>(200)}) {
        EXPECT_THROW(AnimationParser::ToDeviceModel(model(mode, HSL(0, 100, 50), 1, 1)), KeyNotFoundException)
            << static_cast<int>(mode);
    }
    AnimationModel noColour = model(AnimationMode::Rainbow, HSL(), 1, 1);
    noColour.Color.reset();
    EXPECT_THROW(AnimationParser::ToDeviceModel(noColour), InvalidOperationException);
    // A saturation this far out of range cannot be converted to colour bytes, and the refusal is a
    // std::invalid_argument instead of one of the exceptions above.
    EXPECT_THROW(AnimationParser::ToDeviceModel(model(AnimationMode::Rainbow, HSL(0, 1e300, 50), 1, 1)),
                 std::invalid_argument);
}

TEST(CedarProAnimationParser, AnImageThroughThePagesJsonComesBackAsItsPresets) {
    // The animations the page sees, as JSON text and back: each comes back as its mode's
    // preset with the colour, speed and brightness shown.
    RgbProfileInfo image(cedarProLightImage(), true);
    Dravin::Profile::Models::LightProfileModel page;
    // Both parts start out absent and are created here, because FromPageJson refuses a page
    // without LED or ExtendSettings.
    page.LED.emplace();
    page.ExtendSettings.emplace();
    for (std::size_t a = 0; a < 5; ++a) {
        auto& animation = *image.LightProfile->Animations[a];
        // Gives the five animations the effects 0 to 4, so each mode with a preset is met once and
        // the default for effect 5 stays out of play.
        animation.EffectCount = static_cast<std::int32_t>(a);
        page.LED->Animations.push_back(AnimationParser::ToAppModel(animation, static_cast<std::int32_t>(a)));
    }
    const auto back = PageLightProfile::FromPageJson(JsonMapper::ParseText(page.ToJson().dump()));
    for (std::size_t a = 0; a < 5; ++a) {
        const auto& shown = back->LED->Animations[a];
        const auto saved = AnimationParser::ToDeviceModel(shown);
        const auto expected = AnimationParser::Preset(shown.Mode);
        EXPECT_EQ(saved->EffectCount, static_cast<std::int32_t>(a));
        EXPECT_EQ(saved->KeyFrameCount, expected->KeyFrameCount);
        EXPECT_EQ(saved->Speed, image.LightProfile->Animations[a]->Speed);
        EXPECT_EQ(saved->Brightness, image.LightProfile->Animations[a]->Brightness);
        // Apart from speed, brightness and the model's colour, the preset's bytes.
        const bool wholeFirst = shown.Mode == AnimationMode::StaticColor || shown.Mode == AnimationMode::Breath;
        // Takes the bytes by value, so blanking them leaves the caller's image alone. Bytes 0 and
        // 1, the keyframe count and effect, stay in the comparison.
        const auto presetPart = [&](Bytes bytes) {
            // Zeroes speed and brightness at 2 and 3 and the model's colour after them. One colour
            // ends at 4 + 3 = 7; a whole keyframe ends at 4 + 5 * 3 = 19.
            std::fill(bytes.begin() + 2, bytes.begin() + (wholeFirst ? 19 : 7), 0);
            return bytes;
        };
        EXPECT_EQ(presetPart(saved->Serialize()), presetPart(expected->Serialize())) << a;
    }
}

TEST(CedarProAnimationParser, APresetConsistentImageComesBackFromThePagesJsonUnchanged) {
    const Bytes bytes = cedarProPresetLightImage();
    RgbProfileInfo image(bytes, true);
    // The image alone writes the switched-off pedestal brightness back as 100; a save
    // through the page writes 0, 0, so this fixture is for the page's round trip.
    Bytes imageRoundTrip = bytes;
    imageRoundTrip[629] = 100;
    ASSERT_EQ(image.Serialize(), imageRoundTrip);
    Dravin::Profile::Models::LightProfileModel page;
    page.LED.emplace();
    page.ExtendSettings.emplace();
    for (std::size_t a = 0; a < 5; ++a) {
        page.LED->Animations.push_back(
            AnimationParser::ToAppModel(*image.LightProfile->Animations[a], static_cast<std::int32_t>(a)));
    }
    const auto back = PageLightProfile::FromPageJson(JsonMapper::ParseText(page.ToJson().dump()));
    const AnimationMode modes[] = {AnimationMode::Colorful, AnimationMode::Rainbow, AnimationMode::Breath,
                                   AnimationMode::StaticColor, AnimationMode::Off};
    for (std::size_t a = 0; a < 5; ++a) {
        EXPECT_EQ(back->LED->Animations[a].Mode, modes[a]);
        // Compares the 124 bytes of animation a, from 1 + 124 * a up to 125 + 124 * a. Equality
        // needs two things of the fixture: its hidden colours are the preset's, and its first
        // colours survive rounding to whole HSL values and back.
        EXPECT_EQ(AnimationParser::ToDeviceModel(back->LED->Animations[a])->Serialize(),
                  Bytes(bytes.begin() + 1 + 124 * a, bytes.begin() + 125 + 124 * a))
            << a;
    }
}

TEST(CedarProPageLightProfile, AProfileOfAnotherShapeIsRefusedNamingTheKey) {
    RgbProfileInfo image(cedarProLightImage(), true);
    Dravin::Profile::Models::LightProfileModel page;
    page.LED.emplace();
    page.ExtendSettings.emplace();
    for (std::size_t a = 0; a < 5; ++a) {
        // Position 0 is passed for all five, since this test is about the shape of the JSON and
        // not about which mode each animation shows.
        page.LED->Animations.push_back(AnimationParser::ToAppModel(*image.LightProfile->Animations[a], 0));
    }
    const ordered_json good = page.ToJson();
    // The unchanged page has to be accepted first; only then can a refusal below be put down to
    // the one change made to its copy.
    EXPECT_EQ(PageLightProfile::FromPageJson(good)->LED->Animations.size(), 5u);

    struct Case {
        const char* name;
        std::function<void(ordered_json&)> change;
        // The path the message must contain, with the animation's index where one animation is at
        // fault. A document that is no object has no key to name, so the message speaks of the
        // document instead.
        const char* key;
    };
    const Case cases[] = {
        {"no LED", [](ordered_json& j) { j.erase("LED"); }, "'LED'"},
        {"LED null", [](ordered_json& j) { j["LED"] = nullptr; }, "'LED'"},
        {"ExtendSettings null", [](ordered_json& j) { j["ExtendSettings"] = nullptr; }, "'ExtendSettings'"},
        {"4 animations", [](ordered_json& j) { j["LED"]["Animations"].erase(0); }, "'LED.Animations'"},
        {"6 animations", [](ordered_json& j) { j["LED"]["Animations"].push_back(j["LED"]["Animations"][0]); },
         "'LED.Animations'"},
        {"no colour", [](ordered_json& j) { j["LED"]["Animations"][2]["Color"] = nullptr; },
         "'LED.Animations[2].Color'"},
        {"a colour as text", [](ordered_json& j) { j["LED"]["Animations"][1]["Color"] = "red"; },
         "'LED.Animations[1].Color'"},
        {"a mode as text", [](ordered_json& j) { j["LED"]["Animations"][0]["Mode"] = "Rainbow"; },
         "'LED.Animations[0].Mode'"},
        {"another class", [](ordered_json& j) { j = ordered_json::array({j}); }, "the JSON document"},
    };
    for (const Case& c : cases) {
        ordered_json json = good;
        c.change(json);
        try {
            PageLightProfile::FromPageJson(json);
            ADD_FAILURE() << c.name << " was taken";
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

}  // namespace CedarProLight
