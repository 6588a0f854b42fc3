/*
 * Checks the path between the 534-byte BirchPro light image and the page's light model. fixture
 * supplies the image, modelOf reads it into a model, and saved writes a model back, with or
 * without an original image. The image is five animations of 105 bytes followed by nine pedestal
 * bytes from offset 525, and the tests find their bytes by that layout. Much of the testing
 * concerns which source wins when page and original differ or one of them is absent, and what a
 * malformed page leads to.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/LightProfileModel.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Core/Profile/Templates/BirchPro/Commander.h"
#include "Core/Profile/Templates/BirchPro/Models/LightProfileModel.h"
#include "Core/Profile/Templates/BirchPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/BirchPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"
#include "fixtures/profiles/LightImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the template's class names are also Spruce's, which sources
// compiled in the same batch bring in with using-directives.
namespace BirchProLightParser {

namespace BirchPro = Dravin::Profile::Templates::BirchPro;
using BirchPro::RgbProfileInfo;
using BirchPro::Models::AnimationModel;
using BirchPro::Models::ExtendModule1;
using BirchPro::Models::HSB;
using BirchPro::Models::LightProfile;
using BirchPro::Models::LightProfileModel;
using BirchPro::Parsers::RgbProfileParser;
using Dravin::Architecture::Basic::ArgumentException;
using Dravin::Architecture::Basic::FormatException;
using Dravin::Architecture::Basic::InvalidOperationException;
using Dravin::Architecture::Basic::JsonMapper;
using Dravin::Profile::Templates::Spruce::ProfileNumber;
using Dravin::Testing::ProfileImages::birchProLightImage;
using nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// Each call builds a new object, so a test can change or remove parts of its image without
// affecting the next. Index 32 is the slot whose model is named "ProfileLight".
std::shared_ptr<RgbProfileInfo> fixture() {
    auto image = std::make_shared<RgbProfileInfo>(birchProLightImage(), true);
    image->ProfileIndex = 32;
    return image;
}

// The cast gives null if the parser returns another class, and the tests use the result without
// checking it.
std::shared_ptr<LightProfileModel> modelOf(const RgbProfileInfo& image) {
    return std::dynamic_pointer_cast<LightProfileModel>(RgbProfileParser().ToProfileModel(image));
}

// A null original is accepted here, and several tests depend on that: the light page can be saved
// on its own. The parser is new on each call, so no original carries over.
Bytes saved(const LightProfileModel& model, std::shared_ptr<RgbProfileInfo> original) {
    RgbProfileParser parser;
    parser.OrginalProfile = std::move(original);
    return std::dynamic_pointer_cast<RgbProfileInfo>(parser.ToDeviceProfile(model))->Serialize();
}

// The arguments stand in the order in which the module is written: four single bytes, then the
// reserve. The reserve's length is not checked here, which lets tests build modules with a missing
// one.
std::shared_ptr<ExtendModule1> pedestal(bool wakeUp, int sleep, bool brightnessOn, int brightness, Bytes reserve) {
    auto module = std::make_shared<ExtendModule1>();
    module->PedestalWakeUpEn = wakeUp;
    module->WrielessSleepTime = sleep;
    module->PedestalBrightnessEn = brightnessOn;
    module->PedestalBrightness = brightness;
    module->ReserveBytes = std::move(reserve);
    return module;
}

// An exception of a type other than the one named passes through and fails the test; a call that
// throws nothing gives a text no test expects.
template <typename Exception>
std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.what();
    }
    return "no failure";
}

// 525 is 5 * 105, the end of the last animation. The image must be at least that long; a complete
// one leaves nine bytes.
Bytes pedestalBytes(const Bytes& image) { return Bytes(image.begin() + 525, image.end()); }

TEST(BirchProLightParser, TheFixtureGoesThroughThePageTextAndBackByteForByte) {
    const auto image = fixture();
    const auto model = modelOf(*image);
    EXPECT_EQ(model->ProfileId, "ProfileLight");
    EXPECT_EQ(model->ProfileIndex, 32);
    EXPECT_EQ(model->Animations, image->LightProfile->Animations);
    ASSERT_TRUE(model->ExtendModule);
    // Shared pointers compare by address, so this asks for a separate module in the model. With a
    // shared one, an edit to the model would change the image it was read from.
    EXPECT_NE(model->ExtendModule, image->ExtendModule);
    EXPECT_EQ(model->ExtendModule->ReserveBytes, image->ExtendModule->ReserveBytes);
    EXPECT_EQ(model->ExtendModule->PedestalBrightness, image->ExtendModule->PedestalBrightness);

    // The model passes through JSON text before it is saved, so a field lost on the way to the
    // page or back would change the final bytes.
    const auto page = LightProfileModel::FromPageJson(JsonMapper::ParseText(model->ToJson().dump()));
    RgbProfileParser parser;
    parser.OrginalProfile = fixture();
    const auto back = std::dynamic_pointer_cast<RgbProfileInfo>(parser.ToDeviceProfile(*page));
    EXPECT_EQ(back->ProfileId, "ProfileLight");
    EXPECT_EQ(back->ProfileIndex, 32);
    EXPECT_EQ(back->Serialize(), birchProLightImage());
    // The page carries every byte, so without the original the image is the same.
    EXPECT_EQ(saved(*page, nullptr), birchProLightImage());
}

TEST(BirchProLightParser, TheModelIsNamedAfterTheSlot) {
    // A slot number without a name becomes its decimal digits, as 77 shows.
    for (const auto& [index, name] :
         std::vector<std::pair<int, std::string>>{{32, "ProfileLight"}, {5, "ProfileShift"}, {77, "77"}}) {
        RgbProfileInfo image(birchProLightImage(), true);
        image.ProfileIndex = index;
        EXPECT_EQ(modelOf(image)->ProfileId, name) << index;
    }
}

TEST(BirchProLightParser, AnImageWithoutPartsGivesFiveEmptyAnimationsAndTheDefaultPedestal) {
    const auto model = modelOf(RgbProfileInfo());
    ASSERT_EQ(model->Animations.size(), 5u);
    for (const AnimationModel& animation : model->Animations) {
        // The assertion ends the test if a part is missing, before the lines below dereference it.
        ASSERT_TRUE(animation.Keys && animation.Sticks && animation.Ambient && animation.Home && animation.M);
        // Eight default colours are expected, at four bytes each. They fill bytes 72 to 103 of an
        // animation, just before the total brightness at 104.
        EXPECT_EQ(animation.Ambient->RGBs, std::vector<HSB>(8));
        EXPECT_TRUE(animation.Keys->DPad && animation.Keys->Radar && animation.Sticks->RightStick);
    }
    ASSERT_TRUE(model->ExtendModule);
    EXPECT_FALSE(model->ExtendModule->PedestalWakeUpEn);
    EXPECT_EQ(model->ExtendModule->WrielessSleepTime, 0);
    EXPECT_FALSE(model->ExtendModule->PedestalBrightnessEn);
    // Brightness is the one default that is not zero or false: a pedestal without settings is at
    // 100, not dark.
    EXPECT_EQ(model->ExtendModule->PedestalBrightness, 100);
    EXPECT_EQ(model->ExtendModule->ReserveBytes, Bytes(5, 0));
}

// A page may send any number of animations and leave parts out: a save writes the first
// five, completed, and empty ones after them, and leaves the page's model as it was.
TEST(BirchProLightParser, ASaveWritesFiveCompleteAnimationsAndLeavesTheModelAlone) {
    const auto image = fixture();
    struct Case {
        // For each number of animations sent, kept is how many reach the image, at most five.
        std::size_t sent;
        std::size_t kept;
    };
    for (const Case c : std::vector<Case>{{7, 5}, {5, 5}, {2, 2}, {0, 0}}) {
        LightProfileModel model;
        for (std::size_t a = 0; a < c.sent; ++a) {
            // The fixture has five animations, so with seven sent the indexes 5 and 6 take the
            // first two again. The brightness set next, 10 + a, tells them apart.
            model.Animations.push_back(image->LightProfile->Animations[a % 5]);
            model.Animations.back().TotalBrightness = static_cast<int>(10 + a);
        }
        // Removing one key colour from the first animation gives the save something to complete.
        if (c.sent > 0) model.Animations[0].Keys->A.reset();
        const auto before = model.Animations;

        // No original is set, so everything written comes from the model or from the defaults.
        RgbProfileParser parser;
        const auto back = std::dynamic_pointer_cast<RgbProfileInfo>(parser.ToDeviceProfile(model));
        ASSERT_EQ(back->LightProfile->Animations.size(), 5u) << c.sent;
        EXPECT_EQ(model.Animations, before) << c.sent;
        for (const AnimationModel& animation : back->LightProfile->Animations) {
            // The check relies on the clone having every part filled in: an animation equal to its
            // clone had none missing.
            EXPECT_EQ(animation, RgbProfileParser::CloneAnimation(animation)) << c.sent << ": not complete";
        }

        const Bytes bytes = back->Serialize();
        ASSERT_EQ(bytes.size(), 534u) << c.sent;
        // Byte 104 of each animation is its total brightness. With seven sent, the values 10 to 14
        // appear in order, and those of the last two, 15 and 16, are not written.
        for (std::size_t a = 0; a < c.kept; ++a) EXPECT_EQ(bytes[105 * a + 104], 10 + a) << c.sent;
        if (c.sent > 0) {
            // Bytes 36 to 39 of the first animation are the colour removed above, written as four
            // zeros so that what follows keeps its place.
            EXPECT_EQ(Bytes(bytes.begin() + 36, bytes.begin() + 40), Bytes(4, 0)) << c.sent << ": the absent colour";
        }
        // From the end of the kept animations to byte 525 all must be zero. With two kept that is
        // 315 bytes from offset 210; with five kept both sides are empty.
        EXPECT_EQ(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(105 * c.kept), bytes.begin() + 525),
                  Bytes(105 * (5 - c.kept), 0))
            << c.sent;
    }
}

// Whatever the page sent, each area's single-colour brightness is the original's, 0 for
// an area the original lacks; without the original's animation the page's value stands.
TEST(BirchProLightParser, SingleColourBrightnessStaysAsTheControllerReportedIt) {
    // Offsets of the three brightness bytes within one animation, so for animation 3, which starts
    // at 315, they are 316, 328 and 340.
    constexpr std::size_t sticks = 1, keys = 13, ambient = 25;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<RgbProfileInfo>()> original;
        // Expected brightness of the sticks, keys and ambient areas in animations 0 and 3.
        std::array<int, 3> first, fourth;
    };
    const auto holding = [](std::size_t count) {
        auto original = fixture();
        // Shrinking to two leaves animation 0 with a counterpart in the original and animation 3
        // without one, so one case shows both outcomes.
        original->LightProfile->Animations.resize(count);
        for (auto& animation : original->LightProfile->Animations) {
            // The three areas get different values, and the page's will be 90 throughout, so each
            // byte shows both its source and its area.
            animation.Sticks->SingleColorBrightness = 30;
            animation.Keys->SingleColorBrightness = 40;
            animation.Ambient->SingleColorBrightness = 50;
        }
        return original;
    };
    // A missing area and a missing animation are treated differently. Without its keys area,
    // animation 0 of the original yields 0 for the keys, but without the whole animation the
    // page's 90 is written.
    const std::vector<Case> cases{
        {"an original of five", [&] { return holding(5); }, {30, 40, 50}, {30, 40, 50}},
        {"no original", [] { return nullptr; }, {90, 90, 90}, {90, 90, 90}},
        {"an original without its light profile",
         [] {
             auto original = fixture();
             original->LightProfile.reset();
             return original;
         },
         {90, 90, 90},
         {90, 90, 90}},
        {"an original of two animations", [&] { return holding(2); }, {30, 40, 50}, {90, 90, 90}},
        {"an original lacking the keys area",
         [&] {
             auto original = holding(5);
             original->LightProfile->Animations[0].Keys.reset();
             return original;
         },
         {30, 0, 50},
         {30, 40, 50}},
    };
    for (const Case& c : cases) {
        auto model = modelOf(*fixture());
        for (auto& animation : model->Animations) {
            animation.Sticks->SingleColorBrightness = 90;
            animation.Keys->SingleColorBrightness = 90;
            animation.Ambient->SingleColorBrightness = 90;
        }
        const Bytes bytes = saved(*model, c.original());
        // Animation 3 is checked as well as 0 because the shortened original ends before it and
        // the removed keys area belongs to animation 0 alone.
        for (const auto& [at, expected] : {std::pair{0, c.first}, std::pair{3 * 105, c.fourth}}) {
            EXPECT_EQ((std::array<int, 3>{bytes[at + sticks], bytes[at + keys], bytes[at + ambient]}), expected)
                << c.name << " at " << at;
        }
        // The original's brightness must go into the written image only; the caller's model keeps
        // the 90 it was given.
        EXPECT_EQ(model->Animations[0].Keys->SingleColorBrightness, 90) << c.name << ": the model changed";
    }
}

// The settings are the page's, else the original's, else the defaults; the reserve is the
// original's, else the page's, else zeros.
TEST(BirchProLightParser, ThePedestalModuleFallsBackFromThePageToTheOriginalToTheDefaults) {
    // Page and original use different numbers, 7 and 55 against 3 and 66, and reserves of 1 to 5
    // against 11 to 15, so each expected byte shows which side it came from.
    const auto page = [] { return pedestal(true, 7, true, 55, {1, 2, 3, 4, 5}); };
    const auto withoutReserve = [] { return pedestal(true, 7, true, 55, {}); };
    const auto original = [](bool withModule) {
        auto image = fixture();
        image->ExtendModule = withModule ? pedestal(false, 3, true, 66, {11, 12, 13, 14, 15}) : nullptr;
        return image;
    };
    struct Case {
        const char* name;
        std::shared_ptr<ExtendModule1> page;
        std::shared_ptr<RgbProfileInfo> original;
        Bytes expected;
    };
    // The two parts are chosen separately. With both modules present the result is 1, 7, 1, 55
    // from the page and then 11 to 15 from the original. An empty reserve on the page counts as
    // missing and becomes five zeros if there is no original.
    const std::vector<Case> cases{
        {"neither", nullptr, nullptr, {0, 0, 0, 100, 0, 0, 0, 0, 0}},
        {"an original without its module", nullptr, original(false), {0, 0, 0, 100, 0, 0, 0, 0, 0}},
        {"the page's only", page(), nullptr, {1, 7, 1, 55, 1, 2, 3, 4, 5}},
        {"the page's, the original without its module", page(), original(false), {1, 7, 1, 55, 1, 2, 3, 4, 5}},
        {"the original's only", nullptr, original(true), {0, 3, 1, 66, 11, 12, 13, 14, 15}},
        {"both", page(), original(true), {1, 7, 1, 55, 11, 12, 13, 14, 15}},
        {"the page's without a reserve", withoutReserve(), nullptr, {1, 7, 1, 55, 0, 0, 0, 0, 0}},
        {"both, the page's without a reserve", withoutReserve(), original(true), {1, 7, 1, 55, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        auto model = modelOf(*fixture());
        // The module is replaced after the model is read, so a null here stands for a page that
        // sent no pedestal settings.
        model->ExtendModule = c.page;
        EXPECT_EQ(pedestalBytes(saved(*model, c.original)), c.expected) << c.name;
    }
}

TEST(BirchProLightParser, RefusesOtherKindsAndReservesThatWouldMoveTheImage) {
    RgbProfileParser parser;
    const Dravin::Profile::Templates::Spruce::RgbProfileInfo baseLight;
    const Dravin::Profile::Templates::CedarPro::RgbProfileInfo cedarLight;
    EXPECT_EQ(failure<ArgumentException>([&] { parser.ToProfileModel(baseLight); }), "Wrong profile type");
    EXPECT_EQ(failure<ArgumentException>([&] { parser.ToProfileModel(cedarLight); }), "Wrong profile type");
    const Dravin::Profile::Models::LightProfileModel baseModel;
    const Dravin::Profile::Models::ProfileModel basicModel;
    EXPECT_EQ(failure<ArgumentException>([&] { parser.ToDeviceProfile(baseModel); }), "Wrong profile type");
    EXPECT_EQ(failure<ArgumentException>([&] { parser.ToDeviceProfile(basicModel); }), "Wrong profile type");

    // A model built in memory skips the page's shape check.
    auto model = modelOf(*fixture());
    // Four bytes in place of five would shorten the image from 534 to 533 bytes.
    model->ExtendModule->ReserveBytes = {1, 2, 3, 4};
    try {
        saved(*model, nullptr);
        // Reached only if the save did not throw, so an accepted short reserve fails the test.
        ADD_FAILURE() << "a 4-byte reserve was written";
    } catch (const FormatException& e) {
        EXPECT_NE(std::string(e.what()).find("'ExtendModule.ReserveBytes'"), std::string::npos) << e.what();
    }
    // The original's reserve is the one written, so the page's length does not matter then.
    EXPECT_EQ(saved(*model, fixture()), birchProLightImage());

    auto longReserve = fixture();
    // The error type depends on whose data is wrong: a bad length from the page gives a
    // FormatException, while six bytes in the original give an InvalidOperationException.
    longReserve->ExtendModule->ReserveBytes.push_back(6);
    EXPECT_THROW(saved(*model, longReserve), InvalidOperationException);
}

// Page text that does not read as the light profile is refused naming what failed; the
// cached image stays as it was and nothing is written.
TEST(BirchProLightParser, BadPageProfilesNameWhatFailedAndWriteNothing) {
    const ordered_json good = modelOf(*fixture())->ToJson();
    struct Case {
        const char* name;
        std::function<void(ordered_json&)> change;
        const char* key;
    };
    // The keys are paths into the page, with indexes, so the message must point at the very value
    // that was changed. The last case shows that page text with an empty reserve is refused,
    // although a model built in memory may have one.
    const std::vector<Case> cases{
        {"another class", [](ordered_json& j) { j = ordered_json::array(); }, "the JSON document"},
        {"animations as a number", [](ordered_json& j) { j["Animations"] = 3; }, "'Animations'"},
        {"an area colour as text", [](ordered_json& j) { j["Animations"][2]["Keys"]["A"] = "red"; },
         "'Animations[2].Keys.A'"},
        {"a brightness as words", [](ordered_json& j) { j["Animations"][1]["TotalBrightness"] = "full"; },
         "'Animations[1].TotalBrightness'"},
        {"a pedestal switch of 2", [](ordered_json& j) { j["ExtendModule"]["PedestalWakeUpEn"] = 2; },
         "'ExtendModule.PedestalWakeUpEn'"},
        {"a reserve byte of -1", [](ordered_json& j) { j["ExtendModule"]["ReserveBytes"][0] = -1; },
         "'ExtendModule.ReserveBytes[0]'"},
        {"no reserve", [](ordered_json& j) { j["ExtendModule"]["ReserveBytes"] = ordered_json::array(); },
         "'ExtendModule.ReserveBytes'"},
    };
    const BirchPro::Commander commander;
    for (const Case& c : cases) {
        // Each case gets its own cache, filled with the good image, so an earlier case cannot hide
        // a change made by a later one.
        Dravin::Profile::ProfileCacheService cache;
        cache.Update(ProfileNumber::ProfileLight, birchProLightImage());
        ordered_json json = good;
        c.change(json);
        std::vector<Bytes> packets;
        try {
            const auto model = LightProfileModel::FromPageJson(json);
            // Building the image comes before the commander is called, so a failure in reading or
            // saving leaves packets empty. If neither step throws, the next line reports the case.
            packets = commander.GetSaveProfileCommand(ProfileNumber::ProfileLight, saved(*model, fixture()), cache);
            ADD_FAILURE() << c.name << " was taken";
        } catch (const FormatException& e) {
            // Only a FormatException is accepted; any other type leaves the loop and fails the
            // test.
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << c.name << ": " << e.what();
        }
        EXPECT_TRUE(packets.empty()) << c.name;
        EXPECT_EQ(cache.Get(ProfileNumber::ProfileLight), birchProLightImage()) << c.name;
    }
}

// Animations and ambient colours the page sends as null are saved as empty ones: zeros,
// but for the single-colour brightness the controller reported.
TEST(BirchProLightParser, NullAnimationsAndAmbientColoursFromThePageAreSavedEmpty) {
    const ordered_json good = modelOf(*fixture())->ToJson();
    struct Case {
        const char* name;
        std::function<void(ordered_json&)> change;
        // The bytes written as zeros.
        std::size_t from;
        // The end is exclusive. The ambient colours of animation 2 run from 210 + 72 = 282 up to
        // 314, and the fourth colour of animation 0 from 72 + 3 * 4 = 84 up to 88.
        std::size_t to;
    };
    const std::vector<Case> cases{
        {"no animations", [](ordered_json& j) { j["Animations"] = nullptr; }, 0, 525},
        {"a null animation", [](ordered_json& j) { j["Animations"][1] = nullptr; }, 105, 210},
        {"no ambient colours", [](ordered_json& j) { j["Animations"][2]["Ambient"]["RGBs"] = nullptr; }, 210 + 72,
         210 + 104},
        {"a null ambient colour", [](ordered_json& j) { j["Animations"][0]["Ambient"]["RGBs"][3] = nullptr; }, 84, 88},
    };
    const Bytes read = birchProLightImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ordered_json json = good;
        c.change(json);
        // The nulls go through real JSON text, and the page reader must accept them here, unlike
        // the values of a wrong type in the test above.
        const auto model = LightProfileModel::FromPageJson(JsonMapper::ParseText(json.dump()));

        Bytes expected = read;
        std::fill(expected.begin() + static_cast<std::ptrdiff_t>(c.from),
                  expected.begin() + static_cast<std::ptrdiff_t>(c.to), 0);
        // Without an original there is no reported brightness to restore, so the whole range stays
        // zero.
        EXPECT_EQ(saved(*model, nullptr), expected);

        // The sticks', keys' and ambient lights' single-colour brightness of each animation.
        for (std::size_t a = 0; a < 5; ++a) {
            // With the original, three bytes of each emptied animation return. For a null
            // animation 1 these are 106, 118 and 130. Where the range misses these offsets, the
            // copy changes nothing, as the page still carries the values read.
            for (const std::size_t at : {1, 13, 25}) expected[105 * a + at] = read[105 * a + at];
        }
        EXPECT_EQ(saved(*model, fixture()), expected);
    }
}

}  // namespace BirchProLightParser
