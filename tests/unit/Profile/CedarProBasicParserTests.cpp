/*
 * Checks the CedarPro basic profile on its way from device bytes to the page's model and JSON and
 * back again. The helpers form that path: modelOf parses an image and converts it, pageOf turns
 * the result into JSON, and save reads such JSON back with an original image at hand, which
 * supplies the parts the page does not decide. Tests change the bytes or the JSON and compare what
 * comes out at the other end. The final test adds the commander and the profile cache, to show
 * that a refused page leaves no trace.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/LightProfileModel.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/SampleKeyProfile.h"
#include "Core/Profile/Models/TriggerProfile.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Core/Profile/Templates/CedarPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/Commander.h"
#include "Core/Profile/Templates/CedarPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/CedarPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "ProfileFixtures.h"
#include "fixtures/profiles/Level1000ParserImages.h"
#include "fixtures/profiles/Level1000BasicImages.h"
#include "fixtures/profiles/LightImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Named apart, as the tests of one folder are compiled together.
namespace Dravin::Testing::CedarProBasicParserTests {

namespace CedarPro = ::Dravin::Profile::Templates::CedarPro;
namespace Spruce = ::Dravin::Profile::Templates::Spruce;
namespace Page = ::Dravin::Profile::Models;
using ::Dravin::Architecture::Basic::ArgumentException;
using ::Dravin::Architecture::Basic::InvalidOperationException;
using ::Dravin::Architecture::Basic::JsonMapper;
using ::Dravin::Testing::ProfileFixtures::keysOf;
using ::Dravin::Testing::ProfileImages::CedarProBasicImage;
using ::Dravin::Testing::ProfileImages::CedarProParserImage;
using nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;
using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The constructor gets bytes alone, so the slot is set afterwards. It decides the page's id: 2
// gives Profile2 and 32 gives ProfileLight. The cast yields null for a model of another kind, and
// callers dereference the result without checking.
std::shared_ptr<Page::ProfileModel> modelOf(const Bytes& bytes, std::int32_t slot = 2) {
    CedarPro::BasicProfileInfo image(bytes);
    image.ProfileIndex = slot;
    return std::dynamic_pointer_cast<Page::ProfileModel>(CedarPro::Parsers::BasicProfileParser().ToProfileModel(image));
}

// The page's JSON of the image, as the page would send it back.
ordered_json pageOf(const Bytes& bytes) { return modelOf(bytes)->ToJson(); }

// The original has to be set before ToDeviceProfile, which throws InvalidOperationException
// without one. The page goes through text and JsonMapper, so a wrong shape is refused here while
// parsing, before the conversion starts.
std::shared_ptr<CedarPro::BasicProfileInfo> save(const ordered_json& page, const Bytes& original) {
    CedarPro::Parsers::BasicProfileParser parser;
    parser.OrginalProfile = std::make_shared<CedarPro::BasicProfileInfo>(original);
    return std::dynamic_pointer_cast<CedarPro::BasicProfileInfo>(
        parser.ToDeviceProfile(JsonMapper::Parse<Page::ProfileModel>(page.dump())));
}

// Copies count bytes beginning at from. The range is not checked, so from + count must not exceed
// the image's size.
Bytes bytesAt(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Keeps the points in the page's order, so comparing the result checks their order as well.
Points pointsOf(const ordered_json& curve) {
    Points points;
    for (const auto& point : curve["points"]) points.emplace_back(point["x"], point["y"]);
    return points;
}

TEST(CedarProBasicParser, TheFixtureGoesThroughThePageTextAndBackUnchanged) {
    const Bytes fixture = CedarProParserImage();
    const auto model = modelOf(fixture);
    EXPECT_EQ(model->ProfileId, "Profile2");
    EXPECT_EQ(model->ProfileIndex, 2);
    const auto& extend = *model->BasicInfo->extend;
    EXPECT_EQ(extend.autoSleep, 3);
    EXPECT_EQ(extend.animationIndex, 2);
    EXPECT_EQ(extend.stickResolution, 3);
    EXPECT_EQ(extend.reportRate, 3);
    EXPECT_FALSE(extend.sensorQuickMode);
    EXPECT_EQ(model->BasicInfo->ProfileName, ProfileImages::Level1000ParserFixtureName);

    const auto image = save(model->ToJson(), fixture);
    // The saved image does not take over the page's slot 2; its index stays 0.
    EXPECT_EQ(image->ProfileIndex, 0);
    EXPECT_EQ(image->Serialize(), fixture);
}

TEST(CedarProBasicParser, EntriesComeInImageOrder) {
    const auto model = modelOf(CedarProBasicImage().bytes);
    // L2 and R2 close the list because their blocks, at 274 and 306, come after the touch-pad keys
    // in the image.
    EXPECT_EQ(keysOf(model->KeyProfiles),
              (std::vector<std::string>{"Up",  "Under", "Left", "Right", "L1",  "R1",     "L3",  "R3",  "CRO", "CIR",
                                        "SQU", "TRI",   "PS",   "Sel",   "Sta", "Camera", "FL1", "FL2", "FR1", "C1",
                                        "C2",  "C3",    "C4",   "C5",    "C6",  "C7",     "L2",  "R2"}));
    EXPECT_EQ(keysOf(model->TouchKeyProfiles),
              (std::vector<std::string>{"TouchPadUp", "TouchPadDown", "TouchPadLeft", "TouchPadRight"}));
    EXPECT_EQ(keysOf(model->Sticks), (std::vector<std::string>{"Left", "Right"}));
    EXPECT_EQ(keysOf(model->Motion), (std::vector<std::string>{"Aim", "Tilt"}));
    // The page receives them in the same order.
    const ordered_json page = model->ToJson();
    EXPECT_EQ(keysOf(page["KeyProfiles"]), keysOf(model->KeyProfiles));
    EXPECT_EQ(keysOf(page["TouchKeyProfiles"]), keysOf(model->TouchKeyProfiles));
    EXPECT_EQ(keysOf(page["Sticks"]), keysOf(model->Sticks));
    EXPECT_EQ(modelOf(CedarProBasicImage().bytes, 32)->ProfileId, "ProfileLight");
}

// Each block is read from its own offsets: bytes changed in one block change only its own
// entry of the page's profile.
TEST(CedarProBasicParser, EachEntryIsReadFromItsOffsets) {
    struct Case {
        const char* name;
        std::size_t offset;
        Bytes written;
        // A JSON pointer to the one value that should change.
        const char* entry;
        ordered_json value;
    };
    // Keys and touch-pad keys are seven bytes each: C1 at 197 puts C7 at 197 + 6 * 7 = 239 and the
    // first touch-pad key at 246. Triggers are 32 bytes apart and sticks 36. Testing both ends of
    // a group exposes a wrong block length, which would shift the later entry.
    const std::vector<Case> cases{
        {"turbo of C1", 197, {1, 77}, "/KeyProfiles/C1/key/turbo", 77},
        {"turbo of C7", 239, {1, 78}, "/KeyProfiles/C7/key/turbo", 78},
        {"turbo of the first touch-pad key", 246, {1, 79}, "/TouchKeyProfiles/TouchPadUp/key/turbo", 79},
        {"turbo of the last touch-pad key", 267, {1, 80}, "/TouchKeyProfiles/TouchPadRight/key/turbo", 80},
        {"turbo of L2", 274, {1, 81}, "/KeyProfiles/L2/key/turbo", 81},
        {"turbo of R2", 306, {1, 82}, "/KeyProfiles/R2/key/turbo", 82},
        {"hair trigger start of L2", 291, {33}, "/KeyProfiles/L2/hairTrigger/beginRange", 33},
        {"ratio of the left stick", 429, {83}, "/Sticks/Left/advanceMap/axisRatio", 83},
        {"ratio of the right stick", 465, {84}, "/Sticks/Right/advanceMap/axisRatio", 84},
        {"behaviour of aiming", 510, {5}, "/Motion/Aim/activateBehavior", 5},
        {"stick sensitivity of tilt", 587, {86}, "/Motion/Tilt/advanceMap/stickSensitivity", 86},
    };
    const ordered_json unchanged = pageOf(CedarProParserImage());
    for (const auto& c : cases) {
        Bytes bytes = CedarProParserImage();
        std::copy(c.written.begin(), c.written.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
        ordered_json expected = unchanged;
        expected[ordered_json::json_pointer(c.entry)] = c.value;
        // The whole page is compared, so a byte that also reached another entry fails the case.
        EXPECT_EQ(pageOf(bytes), expected) << c.name;
    }
}

TEST(CedarProBasicParser, ExtensionFieldsAndTheZeroedReserve) {
    Bytes bytes = CedarProParserImage();
    // Fills the twelve reserve bytes with nonzero values, so the zeros found after saving must
    // come from the writer.
    for (std::size_t i = 52; i < 64; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    const auto model = modelOf(bytes);
    EXPECT_EQ(model->BasicInfo->extend->autoSleep, 3);
    EXPECT_EQ(model->BasicInfo->extend->animationIndex, 2);
    EXPECT_EQ(model->BasicInfo->extend->stickResolution, 3);
    const Bytes saved = save(model->ToJson(), bytes)->Serialize();
    // The stick resolution is stored converted: the page's 3 is byte 1 at offset 51, and the
    // page's 0 further down becomes byte 4. Sleep time and animation index, at 49 and 50, are
    // stored as they are.
    EXPECT_EQ(bytesAt(saved, 49, 3), (Bytes{3, 2, 1}));
    EXPECT_EQ(bytesAt(saved, 52, 12), Bytes(12, 0));

    ordered_json page = model->ToJson();
    page["BasicInfo"]["extend"]["sensorQuickMode"] = true;
    page["BasicInfo"]["extend"]["autoSleep"] = 4;
    page["BasicInfo"]["extend"]["animationIndex"] = 0;
    page["BasicInfo"]["extend"]["stickResolution"] = 0;
    // Read from offset 45, the fifth to seventh values are sleep time 4, animation index 0 and
    // resolution 0 stored as 4. The last twelve are the reserve.
    EXPECT_EQ(bytesAt(save(page, bytes)->Serialize(), 45, 19),
              (Bytes{1, 0, 1, 3, 4, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(CedarProBasicParser, DisabledDeadZonesAndCurvesReadAsTheirDefaults) {
    // Zero in the first byte of a block switches it off, and the page then gets default values for
    // it.
    Bytes bytes = CedarProParserImage();
    bytes[276] = 0;  // L2's dead zone off
    bytes[293] = 0;  // L2's curve off
    bytes[413] = 0;  // the left stick's curve off (dead values 50..1000 / 0..1000)
    bytes[449] = 0;  // the right stick's curve off (dead values 80..920 / 30..970)
    const ordered_json page = pageOf(bytes);
    EXPECT_EQ(page["KeyProfiles"]["L2"]["deadzone"],
              (ordered_json{
                  {"beginDeadzone", 50}, {"endDeadzone", 1000}, {"beginAntiDeadzone", 0}, {"endAntiDeadzone", 1000}}));
    EXPECT_EQ(pointsOf(page["KeyProfiles"]["L2"]["curve"]), (Points{{25, 25}, {50, 50}, {75, 75}}));
    // A stick's default points are spread evenly between its dead values. For the left stick, x
    // runs from 5 to 100 in steps of 23.75: 5, 28.75, 52.5, 76.25, 100. Exact halves go to the
    // even neighbour, so 52.5 shows as 52, and on the right stick 26.5 shows as 26 and 73.5 as 74.
    EXPECT_EQ(pointsOf(page["Sticks"]["Left"]["curve"]), (Points{{5, 0}, {29, 25}, {52, 50}, {76, 75}, {100, 100}}));
    EXPECT_EQ(pointsOf(page["Sticks"]["Right"]["curve"]), (Points{{8, 3}, {29, 26}, {50, 50}, {71, 74}, {92, 97}}));
    EXPECT_EQ(page["Sticks"]["Left"]["curve"]["curvature"], 100);

    const Bytes saved = save(page, bytes)->Serialize();
    // The leading 1 shows that saving switches the dead zone on again, now with the default values
    // stored. They take two bytes each, high byte first: 0x0032 is 50 and 0x03E8 is 1000.
    EXPECT_EQ(bytesAt(saved, 276, 9), (Bytes{0x01, 0x00, 0x32, 0x03, 0xE8, 0x00, 0x00, 0x03, 0xE8}));
    // The trigger's curve is written enabled, its ends fixed at (0, 0) and (255, 255).
    EXPECT_EQ(bytesAt(saved, 293, 13), (Bytes{1, 0, 100, 0, 0, 54, 64, 121, 128, 188, 191, 255, 255}));
    // Points are scaled from the dead-zone range to 0 to 255. With dead values 50 to 1000, x = 29
    // becomes (290 - 50) / 950 * 255 = 64, while y = 25 over 0 to 1000 becomes 63.75, rounded to
    // 64. The trigger's x = 25 above gives 200 / 950 * 255 = 54 in the same way.
    EXPECT_EQ(bytesAt(saved, 413, 13), (Bytes{1, 0, 100, 0, 0, 64, 64, 126, 128, 191, 191, 255, 255}));
}

// What a save takes from the controller's image rather than from the page.
TEST(CedarProBasicParser, PedalsAndWheelComeFromTheOriginal) {
    // The page comes from one image and the original from another, so each saved byte range
    // reveals its source.
    const Bytes fixture = CedarProParserImage();
    const Bytes other = CedarProBasicImage().bytes;
    CedarPro::Parsers::BasicProfileParser parser;
    parser.OrginalProfile = std::make_shared<CedarPro::BasicProfileInfo>(other);
    const auto image = std::dynamic_pointer_cast<CedarPro::BasicProfileInfo>(
        parser.ToDeviceProfile(JsonMapper::Parse<Page::ProfileModel>(pageOf(fixture).dump())));
    EXPECT_EQ(image->LeftPedal, parser.OrginalProfile->LeftPedal);
    EXPECT_EQ(image->RightPedal, parser.OrginalProfile->RightPedal);
    EXPECT_EQ(image->Wheel, parser.OrginalProfile->Wheel);
    const Bytes saved = image->Serialize();
    // The five ranges checked here join up to cover all 588 bytes: the pedals at 338 to 401 and
    // the wheel at 474 to 509 follow the original, the rest follows the page.
    EXPECT_EQ(bytesAt(saved, 338, 64), bytesAt(other, 338, 64));
    EXPECT_EQ(bytesAt(saved, 474, 36), bytesAt(other, 474, 36));
    EXPECT_EQ(bytesAt(saved, 0, 338), bytesAt(fixture, 0, 338));
    EXPECT_EQ(bytesAt(saved, 402, 72), bytesAt(fixture, 402, 72));
    EXPECT_EQ(bytesAt(saved, 510, 78), bytesAt(fixture, 510, 78));
}

TEST(CedarProBasicParser, OtherEntriesAreIgnored) {
    const Bytes fixture = CedarProParserImage();
    ordered_json page = pageOf(fixture);
    page["KeyProfiles"]["FR2"] = page["KeyProfiles"]["C1"];
    // Makes the extra key differ from C1, so it would show in the bytes if it were written over
    // that key.
    page["KeyProfiles"]["FR2"]["key"]["turbo"] = 9;
    page["KeyProfiles"]["LeftPedal"] = page["KeyProfiles"]["L2"];
    page["TouchKeyProfiles"]["TouchPadCentre"] = page["TouchKeyProfiles"]["TouchPadUp"];
    page["Sticks"]["Wheel"] = page["Sticks"]["Left"];
    page["Motion"]["Shake"] = page["Motion"]["Aim"];
    // The page's index does not reach the image bytes either.
    page["ProfileIndex"] = 7;
    EXPECT_EQ(save(page, fixture)->Serialize(), fixture);
}

TEST(CedarProBasicParser, RefusesOtherKindsAndAMissingOriginal) {
    CedarPro::Parsers::BasicProfileParser parser;
    const CedarPro::RgbProfileInfo light(ProfileImages::cedarProLightImage(), true);
    const Spruce::BasicProfileInfo spruce(ProfileFixtures::cleanBasicImage());
    // The vector's type is spelled out because the two pointers have different types, from which a
    // braced list could not deduce a common one.
    for (const Profile::Templates::IDeviceProfile* image :
         std::vector<const Profile::Templates::IDeviceProfile*>{&light, &spruce}) {
        try {
            parser.ToProfileModel(*image);
            ADD_FAILURE();
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), "Wrong profile type");
        }
    }
    // This parser has no original, yet the light model raises ArgumentException: the kind of model
    // is checked first. A model of the right kind gets past that check and fails on the missing
    // original.
    EXPECT_THROW(parser.ToDeviceProfile(Page::LightProfileModel()), ArgumentException);
    EXPECT_THROW(parser.ToDeviceProfile(*modelOf(CedarProParserImage())), InvalidOperationException);
}

// Each refusal names what failed, and a save that fails leaves the cached image as it was
// and writes nothing.
TEST(CedarProBasicParser, BadPageProfilesNameWhatFailedAndWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(ordered_json&)> edit;
        // The short name refusalOf returns for the type of exception; text is a part its message
        // must contain.
        std::string kind;
        std::string text;
    };
    // The kind follows from what is wrong: a missing entry is a key error, a wrong JSON type a
    // format error, a null part an operation error, a wrong number of points an index error, and a
    // value outside 0 to 255 an overflow. Stick and motion curves need five points. A trigger
    // curve needs three, since its ends are fixed by the writer.
    const std::vector<Case> cases{
        {"no C7", [](auto& j) { j["KeyProfiles"].erase("C7"); }, "key", "'C7'"},
        {"no TouchPadLeft", [](auto& j) { j["TouchKeyProfiles"].erase("TouchPadLeft"); }, "key", "'TouchPadLeft'"},
        {"no R2", [](auto& j) { j["KeyProfiles"].erase("R2"); }, "key", "'R2'"},
        {"no right stick", [](auto& j) { j["Sticks"].erase("Right"); }, "key", "'Right'"},
        {"no tilt", [](auto& j) { j["Motion"].erase("Tilt"); }, "key", "'Tilt'"},
        {"a trigger of another shape", [](auto& j) { j["KeyProfiles"]["L2"] = ordered_json::array(); }, "format",
         "must hold an object, not an array"},
        {"a touch-pad key of another shape", [](auto& j) { j["TouchKeyProfiles"]["TouchPadDown"]["key"] = 3; },
         "format", "key"},
        {"a sleep time that is not a number", [](auto& j) { j["BasicInfo"]["extend"]["autoSleep"] = "soon"; }, "format",
         "'BasicInfo.extend.autoSleep'"},
        {"no motor settings", [](auto& j) { j["BasicInfo"]["motor"] = nullptr; }, "operation", "motor is missing"},
        {"a touch-pad key without its mapping", [](auto& j) { j["TouchKeyProfiles"]["TouchPadUp"]["key"] = nullptr; },
         "operation", "TouchPadUp.key is missing"},
        {"a stick curve of four points", [](auto& j) { j["Sticks"]["Left"]["curve"]["points"].erase(4); }, "index",
         "5 points"},
        {"a motion curve of four points", [](auto& j) { j["Motion"]["Aim"]["curve"]["points"].erase(0); }, "index",
         "5 points"},
        {"a trigger curve of two points", [](auto& j) { j["KeyProfiles"]["R2"]["curve"]["points"].erase(0); }, "index",
         "3 points"},
        {"a sleep time a byte cannot take", [](auto& j) { j["BasicInfo"]["extend"]["autoSleep"] = 256; }, "overflow",
         "AutoSleep"},
        {"an animation index a byte cannot take", [](auto& j) { j["BasicInfo"]["extend"]["animationIndex"] = -1; },
         "overflow", "AnimationIndex"},
        {"a stick sensitivity a byte cannot take",
         [](auto& j) { j["Motion"]["Tilt"]["advanceMap"]["stickSensitivity"] = 256; }, "overflow", "StickSensitivity"},
    };
    const CedarPro::Commander commander;
    const Bytes fixture = CedarProParserImage();
    for (const auto& c : cases) {
        // Each case gets its own cache and page, so a failure in one cannot affect the next.
        Profile::ProfileCacheService cache;
        cache.Update(Spruce::ProfileNumber::Profile1, fixture);
        ordered_json page = pageOf(fixture);
        c.edit(page);
        std::vector<Bytes> packets;
        const auto [kind, text] = Dravin::Testing::ProfileFixtures::refusalOf([&] {
            // Arguments are evaluated before the call, so when save or Serialize throws,
            // GetSaveProfileCommand does not run and packets stays empty.
            packets = commander.GetSaveProfileCommand(Spruce::ProfileNumber::Profile1, save(page, fixture)->Serialize(),
                                                      cache);
        });
        EXPECT_EQ(kind, c.kind) << c.name << ": " << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
        EXPECT_TRUE(packets.empty()) << c.name;
        // The cache must still return the image stored above, so a later save starts from what it
        // held before.
        EXPECT_EQ(cache.Get(Spruce::ProfileNumber::Profile1), fixture) << c.name;
    }
}

}  // namespace Dravin::Testing::CedarProBasicParserTests
