/*
 * Takes CedarPro light images to the page's model and back through RgbProfileParser, and checks
 * which bytes come from the page and which from the controller's original image. Reading goes from
 * bytes to RgbProfileInfo to LightProfileModel; saving goes through JSON text, PageLightProfile
 * and ToDeviceProfile, which needs OrginalProfile set beforehand. Two fixtures are used: one whose
 * animations match the presets and so survive the round trip, and one whose hidden bytes can be
 * told from the first's. The later tests cover refusals, up to the commander and its cache.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/LightProfileModel.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Core/Profile/Templates/CedarPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/Commander.h"
#include "Core/Profile/Templates/CedarPro/Models/PageLightProfile.h"
#include "Core/Profile/Templates/CedarPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/CedarPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"
#include "ProfileFixtures.h"
#include "fixtures/profiles/Level1000BasicImages.h"
#include "fixtures/profiles/LightImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Named apart, as the tests of one folder are compiled together.
namespace Dravin::Testing::CedarProLightParserTests {

namespace CedarPro = ::Dravin::Profile::Templates::CedarPro;
namespace Spruce = ::Dravin::Profile::Templates::Spruce;
namespace Page = ::Dravin::Profile::Models;
using CedarPro::Models::AnimationMode;
using CedarPro::Models::PageLightProfile;
using ::Dravin::Architecture::Basic::ArgumentException;
using ::Dravin::Architecture::Basic::FormatException;
using ::Dravin::Architecture::Basic::InvalidOperationException;
using ::Dravin::Architecture::Basic::JsonMapper;
using ::Dravin::Testing::ProfileImages::cedarProLightImage;
using ::Dravin::Testing::ProfileImages::cedarProPresetLightImage;
using nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

constexpr auto lightSlot = Spruce::ProfileNumber::ProfileLight;

// The slot is set after parsing, and the model's ProfileId and ProfileIndex follow from it: 32
// shows as ProfileLight and 3 as Profile3. The cast yields null should the parser return a model
// of another kind.
std::shared_ptr<Page::LightProfileModel> modelOf(const Bytes& bytes,
                                                 std::int32_t slot = static_cast<std::int32_t>(lightSlot)) {
    CedarPro::RgbProfileInfo image(bytes, true);
    image.ProfileIndex = slot;
    return std::dynamic_pointer_cast<Page::LightProfileModel>(
        CedarPro::Parsers::RgbProfileParser().ToProfileModel(image));
}

// The page's JSON of the image, as the page would send it back.
ordered_json pageOf(const Bytes& bytes) { return modelOf(bytes)->ToJson(); }

// Follows a save from the page: the JSON is dumped and parsed again, FromPageJson checks its
// shape, and ToDeviceProfile builds the image. The original supplies the bytes the page does not
// show. A refusal in any of these steps throws, so no image is returned.
std::shared_ptr<CedarPro::RgbProfileInfo> save(const ordered_json& page, const Bytes& original) {
    CedarPro::Parsers::RgbProfileParser parser;
    parser.OrginalProfile = std::make_shared<CedarPro::RgbProfileInfo>(original, true);
    return std::dynamic_pointer_cast<CedarPro::RgbProfileInfo>(
        parser.ToDeviceProfile(*PageLightProfile::FromPageJson(JsonMapper::ParseText(page.dump()))));
}

// Copies the half-open range from `from` to `from + count`. Nothing checks the range, so the
// caller must know that the image is long enough.
Bytes bytesAt(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

TEST(CedarProLightParser, APresetConsistentImageGoesThroughThePageTextAndBackUnchanged) {
    const Bytes fixture = cedarProPresetLightImage();
    const auto model = modelOf(fixture);
    EXPECT_EQ(model->ProfileId, "ProfileLight");
    EXPECT_EQ(model->ProfileIndex, 32);
    EXPECT_EQ(model->LED->Mode, AnimationMode::StaticColor);
    ASSERT_EQ(model->LED->Animations.size(), 5u);
    const AnimationMode modes[] = {AnimationMode::Colorful, AnimationMode::Rainbow, AnimationMode::Breath,
                                   AnimationMode::StaticColor, AnimationMode::Off};
    for (std::size_t a = 0; a < 5; ++a) EXPECT_EQ(model->LED->Animations[a].Mode, modes[a]) << a;
    EXPECT_TRUE(model->ExtendSettings->AudioReactiveMode);
    EXPECT_TRUE(model->ExtendSettings->PedestalWakeUpEn);
    EXPECT_EQ(model->ExtendSettings->WrielessSleepTime, 9);

    // The fixture is page and original at once, so this proves the round trip but not which side a
    // hidden byte came from; the test with two different fixtures shows that.
    const auto image = save(model->ToJson(), fixture);
    EXPECT_EQ(image->ProfileId, "ProfileLight");
    EXPECT_EQ(image->ProfileIndex, 32);
    EXPECT_EQ(image->Serialize(), fixture);
}

TEST(CedarProLightParser, TheEffectByteFiveShowsTheSlotsDefault) {
    Bytes bytes = cedarProLightImage();
    // Animation a starts at 1 + 124 * a and its effect is the second byte, so animation 3 has it
    // at 374.
    for (std::size_t a = 0; a < 5; ++a) bytes[1 + 124 * a + 1] = 5;
    // The profile slot is 3 throughout, yet the modes below differ: the default goes by the
    // animation's position, not by the profile.
    const auto model = modelOf(bytes, 3);
    EXPECT_EQ(model->ProfileId, "Profile3");
    const AnimationMode defaults[] = {AnimationMode::Colorful, AnimationMode::Breath, AnimationMode::StaticColor,
                                      AnimationMode::Rainbow, AnimationMode::Colorful};
    for (std::size_t a = 0; a < 5; ++a) EXPECT_EQ(model->LED->Animations[a].Mode, defaults[a]) << a;
}

// The profile colour, the user effect and the reserved bytes are the controller's; the
// pedestal brightness is written off and 0 whatever the controller held.
TEST(CedarProLightParser, ASaveKeepsTheOriginalsHiddenBytesAndClearsThePedestalBrightness) {
    const Bytes page = cedarProPresetLightImage();
    const Bytes original = cedarProLightImage();
    // The flag has to be on in the original, or the zeros expected at 628 would not show that the
    // save cleared it.
    ASSERT_EQ(original[628], 1);
    const Bytes saved = save(pageOf(page), original)->Serialize();
    ASSERT_EQ(saved.size(), 635u);
    // The page supplies the mode byte, five animations of 124 bytes and the audio flag: 1 + 620 +
    // 1 = 622. After the original's four bytes come the page's wake-up flag and sleep time at 626
    // and 627.
    EXPECT_EQ(bytesAt(saved, 0, 622), bytesAt(page, 0, 622));
    EXPECT_EQ(bytesAt(saved, 622, 4), bytesAt(original, 622, 4));
    EXPECT_EQ(bytesAt(saved, 626, 2), bytesAt(page, 626, 2));
    EXPECT_EQ(bytesAt(saved, 628, 2), (Bytes{0, 0}));
    EXPECT_EQ(bytesAt(saved, 630, 5), bytesAt(original, 630, 5));
}

TEST(CedarProLightParser, ModeAndSettingsAreWrittenAsTheirBytes) {
    const Bytes fixture = cedarProPresetLightImage();
    ordered_json page = pageOf(fixture);
    // 300 does not fit in a byte and is not refused: the low eight bits are kept, so 44 is
    // written. The sleep time behaves the same way.
    page["LED"]["Mode"] = 300;
    page["ExtendSettings"]["WrielessSleepTime"] = 300;
    page["ExtendSettings"]["AudioReactiveMode"] = false;
    page["ExtendSettings"]["PedestalWakeUpEn"] = false;
    page["LED"]["Animations"][3]["Speed"] = 12;
    page["LED"]["Animations"][3]["Brightness"] = 80;
    const Bytes saved = save(page, fixture)->Serialize();
    EXPECT_EQ(saved[0], 300 & 0xFF);
    EXPECT_EQ(saved[621], 0);
    EXPECT_EQ(bytesAt(saved, 626, 2), (Bytes{0, 300 & 0xFF}));
    // Animation 3 begins with its keyframe count 1, effect 3, speed and brightness. Speed is
    // stored inverted, so 12 is written as 20 - 12 = 8.
    EXPECT_EQ(bytesAt(saved, 1 + 124 * 3, 4), (Bytes{1, 3, 8, 80}));
}

TEST(CedarProLightParser, RefusesOtherKindsAndAMissingOriginal) {
    CedarPro::Parsers::RgbProfileParser parser;
    const CedarPro::BasicProfileInfo basic(ProfileImages::CedarProBasicImage().bytes);
    // Both are device profiles, so they reach the parser through the common interface, and only
    // its check of the concrete type can turn them away.
    const Spruce::RgbProfileInfo spruceLight(ProfileFixtures::cleanLightImage(), true);
    for (const Profile::Templates::IDeviceProfile* image :
         std::vector<const Profile::Templates::IDeviceProfile*>{&basic, &spruceLight}) {
        try {
            parser.ToProfileModel(*image);
            ADD_FAILURE();
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), "Wrong profile type");
        }
    }
    // This parser has no original either, yet the wrong model gives ArgumentException: the kind of
    // model is checked before the original is asked for. The next call passes that check and fails
    // on the missing original.
    EXPECT_THROW(parser.ToDeviceProfile(Page::ProfileModel()), ArgumentException);
    EXPECT_THROW(parser.ToDeviceProfile(*modelOf(cedarProPresetLightImage())), InvalidOperationException);
}

// A model handed over without the page's reading is held to the same shape: the slot keeps
// exactly five animations, so four would write the settings over the last animation and six
// would write past the slot.
TEST(CedarProLightParser, OnlyFiveAnimationsAreWritten) {
    CedarPro::Parsers::RgbProfileParser parser;
    parser.OrginalProfile = std::make_shared<CedarPro::RgbProfileInfo>(cedarProLightImage(), true);
    for (const std::size_t count : {0u, 4u, 6u}) {
        auto model = modelOf(cedarProPresetLightImage());
        // Shrinks to 0 or 4, or grows to 6 with a copy of the first animation. The model is built
        // afresh in each round, so one size does not carry over to the next.
        model->LED->Animations.resize(count, model->LED->Animations.front());
        try {
            parser.ToDeviceProfile(*model);
            ADD_FAILURE() << count;
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find("'LED.Animations'"), std::string::npos) << e.what();
        }
    }
    auto noSettings = modelOf(cedarProPresetLightImage());
    noSettings->ExtendSettings.reset();
    EXPECT_THROW(parser.ToDeviceProfile(*noSettings), FormatException);
}

// Each refusal names what failed, and a save that fails leaves the cached image as it was
// and writes nothing.
TEST(CedarProLightParser, BadPageProfilesNameWhatFailedAndWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(ordered_json&)> edit;
        // The tag refusalOf gives for the exception: format for a page of the wrong shape, key for
        // a mode without a preset, argument for a colour that cannot be converted.
        std::string kind;
        std::string text;
    };
    const std::vector<Case> cases{
        {"no LED", [](auto& j) { j.erase("LED"); }, "format", "'LED'"},
        {"no settings", [](auto& j) { j["ExtendSettings"] = nullptr; }, "format", "'ExtendSettings'"},
        {"four animations", [](auto& j) { j["LED"]["Animations"].erase(1); }, "format", "'LED.Animations'"},
        {"six animations", [](auto& j) { j["LED"]["Animations"].push_back(j["LED"]["Animations"][0]); }, "format",
         "'LED.Animations'"},
        {"an animation without colour", [](auto& j) { j["LED"]["Animations"][4]["Color"] = nullptr; }, "format",
         "'LED.Animations[4].Color'"},
        {"a mode as text", [](auto& j) { j["LED"]["Mode"] = "StaticColor"; }, "format", "'LED.Mode'"},
        {"another class", [](auto& j) { j = ordered_json::array({j}); }, "format", "the JSON document"},
        {"an animation mode without a preset", [](auto& j) { j["LED"]["Animations"][2]["Mode"] = 5; }, "key", "5"},
        {"the unknown animation mode", [](auto& j) { j["LED"]["Animations"][0]["Mode"] = -1; }, "key", "-1"},
        {"a saturation no colour can have", [](auto& j) { j["LED"]["Animations"][1]["Color"]["S"] = 1e300; },
         "argument", ""},
        {"a brightness that is not a number", [](auto& j) { j["LED"]["Animations"][1]["Brightness"] = "dim"; },
         "format", "'LED.Animations[1].Brightness'"},
    };
    const CedarPro::Commander commander;
    const Bytes fixture = cedarProPresetLightImage();
    for (const auto& c : cases) {
        Profile::ProfileCacheService cache;
        cache.Update(lightSlot, fixture);
        ordered_json page = pageOf(fixture);
        c.edit(page);
        std::vector<Bytes> packets;
        // The image is an argument of the commander's call, so when save throws,
        // GetSaveProfileCommand is not entered; the packets stay empty and the cache keeps the
        // fixture.
        const auto [kind, text] = Dravin::Testing::ProfileFixtures::refusalOf(
            [&] { packets = commander.GetSaveProfileCommand(lightSlot, save(page, fixture)->Serialize(), cache); });
        EXPECT_EQ(kind, c.kind) << c.name << ": " << text;
        // An empty expected text is found at position 0 of any message, so the saturation case
        // checks the kind alone.
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
        EXPECT_TRUE(packets.empty()) << c.name;
        EXPECT_EQ(cache.Get(lightSlot), fixture) << c.name;
    }
}

}  // namespace Dravin::Testing::CedarProLightParserTests
