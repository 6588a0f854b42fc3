/*
 * Checks the light profile at three levels: the 21-byte image and its fields, the parser that
 * turns it into the page's model and back, and a save through the commander. The image holds mode,
 * speed and brightness followed by six labelled colours of three bytes each. On the page the
 * colours are HSV, the animation has a record apart from the buttons, and the speed scale is
 * reversed. Range faults show up at different stages, either as a refusal while the page is read
 * or converted, or as a low byte when the image is written.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/LightProfileModel.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Core/Profile/Templates/BirchProAir/BirchProAirRgbProfileInfo.h"
#include "Core/Profile/Templates/BirchProAir/Commander.h"
#include "Core/Profile/Templates/BirchProAir/Models/BirchProAirLightProfileModel.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/Maple/MapleRgbProfileInfo.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"
#include "ProfileFixtures.h"
#include "fixtures/profiles/BirchProAirImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Dravin::Profile::Templates;
using Dravin::Architecture::Basic::ArgumentException;
using Dravin::Architecture::Basic::HSV;
using Dravin::Architecture::Basic::IndexOutOfRangeException;
using Dravin::Architecture::Basic::InvalidOperationException;
using Dravin::Architecture::Basic::JsonMapper;
using Dravin::Architecture::Basic::KeyNotFoundException;
using Dravin::Testing::ProfileFixtures::keysOf;
using Dravin::Testing::ProfileImages::BirchProAirLightImage;
namespace Air = Dravin::Profile::Templates::BirchProAir;
using Air::BirchProAirRgbProfileInfo;
using Air::Models::BirchProAirLightProfileModel;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The message says that serialization failed because the RGB type DPad was not found. The label
// after the colon is the part that varies.
const std::string airMissingDPad = "序列化异常，找不到RGB类型：DPad";

// ProfileIndex is set by hand because the 21 bytes do not carry it; 32 is the number of the light
// slot.
BirchProAirRgbProfileInfo airLightFixture() {
    BirchProAirRgbProfileInfo image(BirchProAirLightImage(), true);
    image.ProfileIndex = 32;
    return image;
}

std::shared_ptr<BirchProAirLightProfileModel> airLightModel(const BirchProAirRgbProfileInfo& image) {
    Air::Parsers::RgbProfileParser parser;
    return std::dynamic_pointer_cast<BirchProAirLightProfileModel>(parser.ToProfileModel(image));
}

// Unlike the basic profile, a light profile is written from the model alone, so no original image
// is handed to the parser.
std::shared_ptr<BirchProAirRgbProfileInfo> airLightImage(const BirchProAirLightProfileModel& model) {
    Air::Parsers::RgbProfileParser parser;
    return std::dynamic_pointer_cast<BirchProAirRgbProfileInfo>(parser.ToDeviceProfile(model));
}

// Catches only the named exception type; another type escapes and fails the test. When nothing is
// thrown, the returned "no failure" makes the comparison fail with a readable text. Callers name
// Exception and let F be deduced.
template <typename Exception, typename F>
std::string airFailure(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "no failure";
}

}  // namespace

TEST(BirchProAirLightImage, ReadsTheFixtureAtItsOffsetsAndWritesItBack) {
    auto image = airLightFixture();
    EXPECT_EQ(image.Mode, 7);
    EXPECT_EQ(image.Speed, 4);
    EXPECT_EQ(image.Brightness, 90);
    // The order of the labels is the order of the colours in the bytes. Label n, counted from 0,
    // starts at 3 + 3 * n, so X is at 12 and DPad takes the last three bytes, 18 to 20.
    ASSERT_EQ(keysOf(image.RGBs), (std::vector<std::string>{"Animation", "A", "B", "X", "Y", "DPad"}));
    const auto colour = [&](const char* label) {
        const auto& rgb = image.RGBs.at(label);
        return std::vector<std::int32_t>{rgb.R, rgb.G, rgb.B};
    };
    EXPECT_EQ(colour("Animation"), (std::vector<std::int32_t>{255, 0, 0}));
    EXPECT_EQ(colour("X"), (std::vector<std::int32_t>{255, 255, 0}));
    EXPECT_EQ(colour("DPad"), (std::vector<std::int32_t>{255, 0, 255}));
    EXPECT_EQ(image.Serialize(), BirchProAirLightImage());

    EXPECT_EQ(BirchProAirRgbProfileInfo::ProfileOffset, 3755);
    EXPECT_EQ(Maple::MapleRgbProfileInfo::ProfileOffset, 0);
    EXPECT_EQ(Maple::MapleRgbProfileInfo::GetPacketLength(), 21);
}

TEST(BirchProAirLightImage, EveryTwentyOneBytesComeBackAndOtherLengthsAreCutOrRefused) {
    for (std::size_t seed = 0; seed < 256; seed += 17) {
        Bytes bytes(21);
        // The cast wraps at 256, and because 53 is odd the 21 values within one image all differ,
        // so two swapped bytes would be noticed. Seed 17 starts 17, 70, 123.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 53);
        EXPECT_EQ(BirchProAirRgbProfileInfo(bytes, true).Serialize(), bytes) << seed;
        Bytes longer = bytes;
        // A byte beyond the 21st is ignored on reading and is not written back.
        longer.push_back(99);
        EXPECT_EQ(BirchProAirRgbProfileInfo(longer, true).Serialize(), bytes) << seed;
    }
    // Covers every shorter length, the empty image included: each is refused, not filled up.
    for (std::size_t length = 0; length < 21; ++length) {
        EXPECT_THROW(BirchProAirRgbProfileInfo(Bytes(length, 1), true), IndexOutOfRangeException) << length;
    }
}

TEST(BirchProAirLightImage, WritesLowBytesAndOnlyTheLabelledColours) {
    auto image = airLightFixture();
    image.Mode = 300;
    image.Speed = 257;
    image.Brightness = 511;
    // Extra has no place among the six written labels, so the size checked below stays 21.
    image.RGBs["Extra"] = Spruce::Models::KeyframeRGB::FromRGB(1, 2, 3);
    image.RGBs["A"] = Spruce::Models::KeyframeRGB::FromRGB(256, -1, 258);
    const Bytes written = image.Serialize();
    ASSERT_EQ(written.size(), 21u);
    // Low bytes of the values set above: 300 gives 44, 257 gives 1 and 511 gives 255. The
    // animation's untouched red follows, then A, where 256, -1 and 258 become 0, 255 and 2.
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 9), (Bytes{44, 1, 255, 255, 0, 0, 0, 255, 2}));

    // Missing labels are reported in writing order. With only DPad gone it is named, once A is
    // gone too A is named first, and an empty image fails at Animation.
    image.RGBs.erase("DPad");
    EXPECT_EQ(airFailure<InvalidOperationException>([&] { image.Serialize(); }), airMissingDPad);
    image.RGBs.erase("A");
    EXPECT_EQ(airFailure<InvalidOperationException>([&] { image.Serialize(); }), "序列化异常，找不到RGB类型：A");
    EXPECT_EQ(airFailure<InvalidOperationException>([] { BirchProAirRgbProfileInfo().Serialize(); }),
              "序列化异常，找不到RGB类型：Animation");
}

TEST(BirchProAirLightParser, TheFixtureGoesThroughThePageTextAndBackUnchanged) {
    const auto model = airLightModel(airLightFixture());
    EXPECT_EQ(model->ProfileId, "ProfileLight");
    EXPECT_EQ(model->ProfileIndex, 32);
    const auto& led = *model->LED;
    EXPECT_EQ(led.Animation->Mode, 7);
    // The fixture stores 4, and the page shows 20 - 4 = 16.
    EXPECT_EQ(led.Animation->Speed, 16);
    EXPECT_EQ(led.Animation->Brightness, 90);
    EXPECT_EQ(*led.Animation->Color, HSV(0, 100, 100));
    // Animation is absent from Colors because its colour was moved to the animation record checked
    // above.
    EXPECT_EQ(keysOf(led.Colors), (std::vector<std::string>{"A", "B", "X", "Y", "DPad"}));
    EXPECT_EQ(led.Colors.at("Y"), HSV(180, 100, 100));

    const auto page = JsonMapper::Parse<BirchProAirLightProfileModel>(model->ToJson().dump());
    const auto back = airLightImage(page);
    EXPECT_EQ(back->ProfileId, "ProfileLight");
    EXPECT_EQ(back->ProfileIndex, 32);
    // Animation now comes last, where an image read from bytes has it first. The bytes still
    // match, since writing looks colours up by label and does not follow the order of the map.
    EXPECT_EQ(keysOf(back->RGBs), (std::vector<std::string>{"A", "B", "X", "Y", "DPad", "Animation"}));
    EXPECT_EQ(back->Serialize(), BirchProAirLightImage());
}

TEST(BirchProAirLightParser, SpeedRunsTheOtherWayOnThePage) {
    struct Case {
        std::uint16_t stored, page;
    };
    // The page shows 20 minus the stored speed and stops at 0, so 30 and 255 both give 0 and do
    // not wrap around.
    for (const Case c : std::vector<Case>{{0, 20}, {5, 15}, {20, 0}, {30, 0}, {255, 0}}) {
        auto image = airLightFixture();
        image.Speed = c.stored;
        EXPECT_EQ(airLightModel(image)->LED->Animation->Speed, c.page) << c.stored;
    }
    // Here the page value is the input and the stored one is expected. The result is the distance
    // from 20, at most 20: 15 gives 5, 25 also gives 5, and 60 is 40 away and becomes 20.
    for (const Case c : std::vector<Case>{{20, 0}, {5, 15}, {0, 20}, {5, 25}, {20, 60}, {20, 65535}}) {
        auto model = airLightModel(airLightFixture());
        model->LED->Animation->Speed = c.page;
        EXPECT_EQ(airLightImage(*model)->Speed, c.stored) << c.page;
    }
}

TEST(BirchProAirLightParser, TheAnimationColourIsTheAnimationRecordsOwn) {
    auto model = airLightModel(airLightFixture());
    // Plants a green entry under the same label. The image must still take its red from the
    // animation record, so an Animation entry among the button colours has no effect.
    model->LED->Colors["Animation"] = HSV(120, 100, 100);
    const auto image = airLightImage(*model);
    const auto& animation = image->RGBs.at("Animation");
    EXPECT_EQ((std::vector<std::int32_t>{animation.R, animation.G, animation.B}),
              (std::vector<std::int32_t>{255, 0, 0}));
    EXPECT_EQ(image->Serialize(), BirchProAirLightImage());
}

TEST(BirchProAirLightParser, PageColoursOutsideTheRangesWrapOrWriteLowBytes) {
    auto model = airLightModel(airLightFixture());
    // A hue wraps by full turns: -200 + 360 = 160, so A has to match B.
    model->LED->Colors["A"] = HSV(-200, 100, 100);
    model->LED->Colors["B"] = HSV(160, 100, 100);
    // A value of 200 percent doubles the full channel, 2 * 255 = 510. The image object keeps 510,
    // and only Serialize cuts it to 254, at byte 12 where X begins.
    model->LED->Colors["X"] = HSV(0, 100, 200);
    const auto image = airLightImage(*model);
    const auto rgb = [&](const char* label) {
        const auto& c = image->RGBs.at(label);
        return std::vector<std::int32_t>{c.R, c.G, c.B};
    };
    EXPECT_EQ(rgb("A"), rgb("B"));
    EXPECT_EQ(rgb("X")[0], 510);
    EXPECT_EQ(image->Serialize()[12], 510 % 256);
}

TEST(BirchProAirLightParser, RefusesOtherKindsAndIncompleteProfiles) {
    Air::Parsers::RgbProfileParser parser;
    const Spruce::RgbProfileInfo baseLight(Dravin::Testing::ProfileFixtures::cleanLightImage(), true);
    const Spruce::BasicProfileInfo basic(Bytes(480, 0));
    // Built from the very bytes BirchProAir accepts, so the refusal must rest on the type of the
    // object and not on its content or length.
    const Maple::MapleRgbProfileInfo maple(BirchProAirLightImage(), true);
    for (const Dravin::Profile::Templates::IDeviceProfile* image :
         std::vector<const Dravin::Profile::Templates::IDeviceProfile*>{&baseLight, &basic, &maple}) {
        EXPECT_EQ(airFailure<ArgumentException>([&] { parser.ToProfileModel(*image); }), "Wrong profile type");
    }
    const Dravin::Profile::Models::LightProfileModel baseModel;
    const Dravin::Profile::Models::ProfileModel basicModel;
    EXPECT_EQ(airFailure<ArgumentException>([&] { parser.ToDeviceProfile(baseModel); }), "Wrong profile type");
    EXPECT_EQ(airFailure<ArgumentException>([&] { parser.ToDeviceProfile(basicModel); }), "Wrong profile type");

    auto noAnimation = airLightFixture();
    // The kind is right here, but a label is gone, so the error is a missing key and not a wrong
    // type.
    noAnimation.RGBs.erase("Animation");
    EXPECT_NE(airFailure<KeyNotFoundException>([&] { parser.ToProfileModel(noAnimation); }).find("'Animation'"),
              std::string::npos);
}

// Page text that does not make a light profile is refused naming what failed, before any
// image exists; a profile that lacks an area is refused when its image is written. A save
// that fails leaves the cached image as it was and writes nothing.
TEST(BirchProAirLightParser, BadPageProfilesNameWhatFailed) {
    const auto good = airLightModel(airLightFixture())->ToJson();
    struct Case {
        const char* name;
        // Changes a copy of the good page in one place; kind is the word refusalOf gives for the
        // exception.
        std::function<void(nlohmann::ordered_json&)> edit;
        std::string kind;
        // Part of the error's text.
        std::string text;
    };
    // Limits worth knowing: 70000 is above the 65535 a 16-bit mode can hold, and a speed below 0
    // is refused in the same way. A colour value of 1e5 would make a channel of 255000, too large
    // for 16 bits, whereas 200 with its 510 still passes.
    const std::vector<Case> cases{
        {"LED of the wrong shape", [](auto& j) { j["LED"] = 5; }, "format", "'LED'"},
        {"a colour of the wrong shape", [](auto& j) { j["LED"]["Colors"]["A"] = "red"; }, "format", "'LED.Colors.A'"},
        {"a null colour", [](auto& j) { j["LED"]["Colors"]["B"] = nullptr; }, "format", "'LED.Colors.B'"},
        {"a mode beyond 16 bits", [](auto& j) { j["LED"]["Animation"]["Mode"] = 70000; }, "format",
         "'LED.Animation.Mode'"},
        {"a negative speed", [](auto& j) { j["LED"]["Animation"]["Speed"] = -1; }, "format", "'LED.Animation.Speed'"},
        {"no LED", [](auto& j) { j["LED"] = nullptr; }, "operation", "LED is missing"},
        {"no animation", [](auto& j) { j["LED"]["Animation"] = nullptr; }, "operation", "LED.Animation is missing"},
        {"no animation colour", [](auto& j) { j["LED"]["Animation"]["Color"] = nullptr; }, "operation",
         "LED.Animation.Color is missing"},
        {"a hue too large to convert", [](auto& j) { j["LED"]["Colors"]["A"]["h"] = 1e300; }, "argument", ""},
        {"a value beyond 16-bit channels", [](auto& j) { j["LED"]["Colors"]["A"]["v"] = 1e5; }, "overflow", ""},
        {"a missing area", [](auto& j) { j["LED"]["Colors"].erase("DPad"); }, "operation", airMissingDPad},
    };
    const Air::Commander commander;
    for (const auto& c : cases) {
        Dravin::Profile::ProfileCacheService cache;
        cache.Update(Spruce::ProfileNumber::ProfileLight, BirchProAirLightImage());
        // Copied for every case because edit changes it in place, while the good page is built
        // only once.
        auto json = good;
        c.edit(json);
        std::vector<Bytes> packets;
        // The page passes three stages that can refuse it: mapping JSON to the model, converting
        // the model to an image, and serializing that image. All three come before the commander
        // is called, so a failure leaves packets empty and the cache unchanged.
        const auto [kind, text] = Dravin::Testing::ProfileFixtures::refusalOf([&] {
            const auto image = airLightImage(JsonMapper::FromJson<BirchProAirLightProfileModel>(json));
            packets = commander.GetSaveProfileCommand(Spruce::ProfileNumber::ProfileLight, image->Serialize(), cache);
        });
        EXPECT_EQ(kind, c.kind) << c.name << ": " << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
        EXPECT_TRUE(packets.empty()) << c.name;
        EXPECT_EQ(cache.Get(Spruce::ProfileNumber::ProfileLight), BirchProAirLightImage()) << c.name;
    }
}
