/*
 * Checks how the 518-byte BirchPro basic image becomes the page's profile model and turns back
 * into an image. Bytes enter through modelOf, the model can be turned into JSON text and edited
 * there, and imageOf builds an image again with the earlier bytes set as OrginalProfile; saved
 * does the same starting from the JSON. Tests change a few bytes or JSON fields and compare the
 * result with exact values, so the offsets used here are part of what is tested. The last test
 * adds the commander and the profile cache to show that a refused page has no effect.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/LightProfileModel.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/SampleKeyProfile.h"
#include "Core/Profile/Models/TriggerProfile.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Core/Profile/Templates/BirchPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/BirchPro/Commander.h"
#include "Core/Profile/Templates/BirchPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/CedarPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "ProfileFixtures.h"
#include "fixtures/profiles/Level1000BasicImages.h"
#include "fixtures/profiles/Level1000ParserImages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A namespace of its own: the template's class names are also Spruce's, which sources
// compiled in the same batch bring in with using-directives.
namespace BirchProBasicParser {

namespace BirchPro = Dravin::Profile::Templates::BirchPro;
namespace Spruce = Dravin::Profile::Templates::Spruce;
namespace Sub = Dravin::Profile::Templates::Spruce::Models::SubModules;
namespace Page = Dravin::Profile::Models;
using BirchPro::BasicProfileInfo;
using BirchPro::Models::SubModules::DeadModuleLevel1000;
using BirchPro::Models::SubModules::MotionMapModule;
using BirchPro::Parsers::BasicProfileParser;
using Dravin::Architecture::Basic::ArgumentException;
using Dravin::Architecture::Basic::InvalidOperationException;
using Dravin::Architecture::Basic::JsonMapper;
using Dravin::Testing::ProfileFixtures::code;
using Dravin::Testing::ProfileFixtures::keyModules;
using Dravin::Testing::ProfileFixtures::keysOf;
using Dravin::Testing::ProfileFixtures::sequence;
using Dravin::Testing::ProfileFixtures::stickMap;
using Dravin::Testing::ProfileImages::BirchProBasicImage;
using Dravin::Testing::ProfileImages::BirchProParserImage;
using nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;
using Point = std::pair<std::int32_t, std::int32_t>;

// Front and back limit the curve's original side, the anti values its target side. dead(100, 950,
// 0, 1000) lets the original points run from 10 to 95 and the target points from 0 to 100.
std::shared_ptr<DeadModuleLevel1000> dead(std::int32_t f, std::int32_t b, std::int32_t af, std::int32_t ab) {
    auto module = std::make_shared<DeadModuleLevel1000>();
    module->DeadEnable = true;
    module->FrontDead = f;
    module->BackDead = b;
    module->AntiFrontDead = af;
    module->AntiBackDead = ab;
    return module;
}

// The curve byte of page value v between the dead values lo and hi (on the page's scale,
// tenths of them); the fixture takes only values the scale maps exactly, so no rounding
// decides whether they come back.
std::int32_t onScale(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    // The division drops the last digit, so limits should be multiples of ten. They must also
    // differ after it, because b - a is the divisor below.
    const std::int32_t a = lo / 10, b = hi / 10;
    // Throwing stops a badly chosen fixture at once instead of letting it fail later as a parser
    // error. Between 0 and 1000 the value 10 gives 2550 % 100 = 50 and is refused, while 20 gives
    // 5100 / 100 = 51.
    if ((v - a) * 255 % (b - a) != 0) throw std::logic_error("not a point the scale maps exactly");
    return (v - a) * 255 / (b - a);
}

// An enabled curve whose page points are exactly `points`: five for a stick or a motion
// sensor, the middle three for a trigger (whose ends are (0, 0) and (255, 255)).
std::shared_ptr<Sub::LinearModule> curve(const DeadModuleLevel1000& d, std::int32_t type, std::int32_t curvature,
                                         std::vector<Point> points) {
    // The points must suit the dead module passed in, since its four values set both scales. The
    // same module has to be stored beside the curve, or the bytes would read back as other points.
    auto module = std::make_shared<Sub::LinearModule>();
    module->Enable = true;
    module->CurveType = type;
    module->Curvature = curvature;
    // The table holds pointers into the module, so the loop below fills the numbered fields by
    // index. It has five rows, so more than five points would run past its end.
    const std::array<std::pair<std::int32_t*, std::int32_t*>, 5> data{{
        {&module->OriginalData1, &module->TargetData1},
        {&module->OriginalData2, &module->TargetData2},
        {&module->OriginalData3, &module->TargetData3},
        {&module->OriginalData4, &module->TargetData4},
        {&module->OriginalData5, &module->TargetData5},
    }};
    // The number of points alone tells a trigger from a stick or sensor; there is no separate flag
    // to pass.
    const bool trigger = points.size() == 3;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // For a trigger the points 0 to 2 land in rows 1 to 3, that is OriginalData2 to
        // OriginalData4, and the first row keeps the module's default.
        const auto [original, target] = data[trigger ? i + 1 : i];
        *original = onScale(points[i].first, d.FrontDead, d.BackDead);
        *target = onScale(points[i].second, d.AntiFrontDead, d.AntiBackDead);
    }
    // The trigger's last point is given directly as a curve byte, without onScale, because it is
    // the full 255 whatever the dead values are.
    if (trigger) {
        module->OriginalData5 = 255;
        module->TargetData5 = 255;
    }
    return module;
}

// A 518-byte image that reads and writes back unchanged through the page model: dead zones
// and curves enabled, curve points the scales map exactly, maps without gaps, known key
// codes, the settings the page does not keep left zero. The pedals and the wheel hold
// arbitrary bytes, as only OrginalProfile carries them.
Bytes cleanImage() {
    // The image is built from typed modules and serialised at the end, so it depends on the
    // serialiser. The byte-written fixture in the second test covers what this one cannot show.
    BasicProfileInfo image;
    auto basic = std::make_shared<BirchPro::Models::BasicModule>();
    // The two escaped bytes are one UTF-8 character, so the name also checks that text outside
    // ASCII survives the JSON step.
    basic->ProfileName = "Birch \xC3\x9C 3";
    basic->MotorModule = std::make_shared<Sub::MotorModule>();
    basic->MotorModule->LeftMotorValue = 75;
    basic->MotorModule->RightMotorValue = 25;
    basic->MotorModule->LeftTriggerMotorValue = 100;
    basic->MotorModule->RightTriggerMotorValue = 50;
    basic->MotorModule->LeftTriggerMotorState = 1;
    basic->MotorModule->RightTriggerMotorState = 2;
    basic->AudioModule = std::make_shared<Sub::AudioModule>();
    basic->AudioModule->AudioEn = true;
    basic->AudioModule->Volume = 7;
    basic->AudioModule->Mixer = 200;
    basic->AudioModule->Mute = 1;
    basic->AudioModule->Sensitivity = 33;
    basic->ShiftModule = std::make_shared<Sub::ShiftModule>();
    basic->ShiftModule->ShiftEn = true;
    basic->ShiftModule->ShiftValue = 1;
    basic->ExtendModule = std::make_shared<BirchPro::Models::SubModules::ExtendModule>();
    basic->ExtendModule->DpadDiagonalLockEn = true;
    basic->ExtendModule->SwitchABXYLayout = true;
    basic->ExtendModule->PollingRateGear = 3;
    basic->ExtendModule->StickResolution = 1;
    image.BasicModule = basic;

    // The loop picks its arguments with periods 3, 4 and 2, so neighbouring keys differ and two
    // swapped keys would show. Key 3, for example, gets the number 4, the three-code map and true;
    // key 4 gets 0, the empty map and false.
    const std::vector<std::vector<const char*>> maps{{}, {"CRO"}, {"L1", "R1"}, {"KB_A", "MS_LEFT_CLICK", "KB_ESC"}};
    for (std::size_t k = 0; k < BasicProfileInfo::NORMAL_KEYS.size(); ++k) {
        auto key = std::make_shared<BirchPro::Models::KeyProfile>();
        keyModules(*key, k % 3 == 0 ? static_cast<std::int32_t>(k + 1) : 0, maps[k % 4], k % 2 == 1);
        image.KeyProfiles.push_back(key);
    }

    image.L2 = std::make_shared<BirchPro::Models::TriggerKeyProfile>();
    keyModules(*image.L2, 4, {"R2"}, false);
    image.L2->DeadModule = dead(100, 950, 0, 1000);
    // The original range is 10 to 95, a factor of 255 / 85 = 3, so 22 becomes 36, 50 becomes 120
    // and 80 becomes 210. The target range is 0 to 100, where 20, 60 and 80 become 51, 153 and
    // 204.
    image.L2->LinearModule = curve(*image.L2->DeadModule, 1, 50, {{22, 20}, {50, 60}, {80, 80}});
    image.L2->QuickTriggerModule = std::make_shared<Sub::QuickTriggerModule>();
    image.L2->QuickTriggerModule->Status = 0x82;
    image.L2->QuickTriggerModule->StartValue = 20;
    image.L2->QuickTriggerModule->EndValue = 80;
    image.R2 = std::make_shared<BirchPro::Models::TriggerKeyProfile>();
    keyModules(*image.R2, 0, {}, true);
    image.R2->DeadModule = dead(0, 510, 0, 850);
    // Here the original range 0 to 51 gives a factor of 5 and the target range 0 to 85 a factor of
    // 3, so the point (25, 42) is stored as (125, 126).
    image.R2->LinearModule = curve(*image.R2->DeadModule, 2, 10, {{10, 12}, {25, 42}, {40, 80}});
    image.R2->QuickTriggerModule = std::make_shared<Sub::QuickTriggerModule>();
    image.R2->QuickTriggerModule->Status = 0;
    image.R2->QuickTriggerModule->StartValue = 10;
    image.R2->QuickTriggerModule->EndValue = 90;

    // The lengths match the blocks in the image: 32 bytes for each pedal, from offset 268 to 332,
    // and 36 for the wheel, from 404 to 440. Different starting values keep the three apart.
    image.LeftPedal = std::make_shared<BirchPro::Models::TriggerKeyProfile>("LeftPedal", sequence(32, 3));
    image.RightPedal = std::make_shared<BirchPro::Models::TriggerKeyProfile>("RightPedal", sequence(32, 101));
    image.Wheel = std::make_shared<BirchPro::Models::StickKeyProfile>("Wheel", sequence(36, 57));

    image.Left = std::make_shared<BirchPro::Models::StickKeyProfile>();
    image.Left->RawOutputEnable = true;
    image.Left->DeadModule = dead(50, 900, 100, 950);
    // Both ranges are 85 wide, so the factor is 3 on each side. The first point (5, 10) sits on
    // the lower limits and becomes (0, 0); the last, (90, 95), becomes (255, 255).
    image.Left->LinearModule = curve(*image.Left->DeadModule, 3, 70, {{5, 10}, {20, 30}, {45, 50}, {70, 80}, {90, 95}});
    image.Left->StickMapModule =
        stickMap<Sub::StickMapModule>(1, true, false, 2, 60, 40, {"NC", "Up", "Under", "Left", "Right"});
    image.Right = std::make_shared<BirchPro::Models::StickKeyProfile>();
    image.Right->DeadModule = dead(0, 1000, 0, 1000);
    image.Right->LinearModule =
        curve(*image.Right->DeadModule, 0, 100, {{0, 0}, {20, 40}, {40, 60}, {60, 80}, {100, 100}});
    image.Right->StickMapModule =
        stickMap<Sub::StickMapModule>(3, false, true, 0, 50, 50, {"KB_ESC", "CRO", "CIR", "SQU", "TRI"});

    // Both motion blocks share dead zone, curve and map codes and differ in the five arguments, so
    // a mix-up between Aim and Tilt shows in those fields.
    auto sensor = [](std::int32_t axis, const char* key, std::int32_t behavior, bool flipZ, std::int32_t sensitivity) {
        auto module = std::make_shared<BirchPro::Models::SensorModule>();
        module->ActivateAxis = axis;
        module->ActivateKey = code(key);
        module->ActivateBehavior = behavior;
        module->DeadModule = dead(200, 710, 100, 950);
        // The original range 20 to 71 has a factor of 5 and the target range 10 to 95 a factor of
        // 3, so (30, 25) is stored as (50, 45).
        module->LinearModule = curve(*module->DeadModule, 1, 20, {{20, 10}, {30, 25}, {45, 40}, {60, 70}, {71, 95}});
        auto map = stickMap<MotionMapModule>(4, true, true, 1, 30, 80, {"NC", "NC", "NC", "NC", "NC"});
        map->FlipZ = flipZ;
        map->StickSensitivity = sensitivity;
        module->StickMapModule = map;
        return module;
    };
    image.Aim = sensor(1, "L2", 2, true, 7);
    image.Tilt = sensor(3, "FL1", 0, false, 12);
    return image.Serialize();
}

// The slot is set separately because the bytes do not supply it; slot 1 is what makes the model's
// id "Profile1". The cast gives null if the parser returns another model class, and callers use
// the result unchecked.
std::shared_ptr<Page::ProfileModel> modelOf(const Bytes& bytes, std::int32_t slot = 1) {
    BasicProfileInfo image(bytes);
    image.ProfileIndex = slot;
    return std::dynamic_pointer_cast<Page::ProfileModel>(BasicProfileParser().ToProfileModel(image));
}

// A new parser for each call keeps one test's original from reaching another. The original has to
// be set before ToDeviceProfile, which throws InvalidOperationException without it.
std::shared_ptr<BasicProfileInfo> imageOf(const Page::ProfileModel& model, const Bytes& original) {
    BasicProfileParser parser;
    parser.OrginalProfile = std::make_shared<BasicProfileInfo>(original);
    return std::dynamic_pointer_cast<BasicProfileInfo>(parser.ToDeviceProfile(model));
}

// Going through dumped text makes the page model be read as it would be from the page. Errors from
// reading and from building the image both leave through here, which the refusal tests rely on.
Bytes saved(const ordered_json& page, const Bytes& original) {
    return imageOf(JsonMapper::Parse<Page::ProfileModel>(page.dump()), original)->Serialize();
}

// There is no bounds check: from + count must not exceed the size of the bytes.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Only the named exception type is caught, so another type escapes and fails the test. If nothing
// is thrown, the returned text differs from each message the tests expect.
template <typename Exception>
std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.what();
    }
    return "no failure";
}

TEST(BirchProBasicParser, TheCleanImageGoesThroughThePageTextAndBackUnchanged) {
    const Bytes clean = cleanImage();
    ASSERT_EQ(clean.size(), 518u);
    const auto model = modelOf(clean);
    EXPECT_EQ(model->ProfileId, "Profile1");

    // The vectors are compared element by element, so the order is checked too: the normal keys
    // first, then L2 and R2.
    std::vector<std::string> keys(BasicProfileInfo::NORMAL_KEYS.begin(), BasicProfileInfo::NORMAL_KEYS.end());
    keys.insert(keys.end(), {"L2", "R2"});
    EXPECT_EQ(keysOf(model->KeyProfiles), keys);
    EXPECT_TRUE(model->TouchKeyProfiles.empty());
    EXPECT_EQ(keysOf(model->Sticks), (std::vector<std::string>{"Left", "Right"}));
    EXPECT_EQ(keysOf(model->Motion), (std::vector<std::string>{"Aim", "Tilt"}));

    // Touch-pad keys of another template are ignored.
    auto page = model->ToJson();
    page["TouchKeyProfiles"]["TouchPadLeft"] = page["KeyProfiles"]["Up"];
    const auto back = imageOf(JsonMapper::Parse<Page::ProfileModel>(page.dump()), clean);
    // The slot does not travel back: modelOf used slot 1, yet the image built from the page has
    // index 0.
    EXPECT_EQ(back->ProfileIndex, 0);
    EXPECT_EQ(back->Serialize(), clean);
}

// The same on an image written byte by byte from the image's map, so that the serialiser
// under test cannot hide a misplaced block on both sides.
TEST(BirchProBasicParser, TheByteWrittenImageGoesThroughThePageTextAndBackUnchanged) {
    const Bytes fixture = BirchProParserImage();
    ASSERT_EQ(fixture.size(), 518u);
    const auto model = modelOf(fixture);
    EXPECT_EQ(model->BasicInfo->ProfileName, Dravin::Testing::ProfileImages::Level1000ParserFixtureName);
    const auto back = imageOf(JsonMapper::Parse<Page::ProfileModel>(model->ToJson().dump()), fixture);
    EXPECT_EQ(back->Serialize(), fixture);
}

TEST(BirchProBasicParser, SettingsAreReadAtTheirOffsets) {
    Bytes bytes = BirchProBasicImage().bytes;
    // Byte 53 is made non-zero, and autoSleep, sensorQuickMode and animationIndex must still read
    // as zero or false. Byte 54 holds 1, which the page shows as 4 - 1 = 3.
    bytes[53] = 2;
    bytes[54] = 1;
    const auto model = modelOf(bytes);
    const auto& extend = *model->BasicInfo->extend;
    EXPECT_EQ(model->BasicInfo->ProfileName, Dravin::Testing::ProfileImages::BirchProFixtureName);
    EXPECT_TRUE(extend.dpadDiagonalLockEnable && extend.xinputAbxyChange && extend.switchAbxyChange);
    EXPECT_EQ(extend.reportRate, bytes[48]);
    EXPECT_EQ(extend.stickResolution, 3);
    EXPECT_EQ(extend.autoSleep, 0);
    EXPECT_FALSE(extend.sensorQuickMode);
    EXPECT_EQ(extend.animationIndex, 0);
    // Each motion block is 39 bytes long, from 440 and from 479, and the sensitivity is its last
    // byte. For Tilt that is 517, the final byte of the image.
    EXPECT_EQ(model->Motion.at("Aim").advanceMap->stickSensitivity, bytes[440 + 38]);
    EXPECT_EQ(model->Motion.at("Tilt").advanceMap->stickSensitivity, bytes[479 + 38]);
}

// The triggers' switches, the sensor mode and the reserve the controller held are saved as
// zeros, and nothing the page sends reaches them; the pedals and the wheel are the
// original's, byte for byte.
TEST(BirchProBasicParser, ASaveClearsTheUnshownSettingsAndKeepsThePedalsAndTheWheel) {
    const Bytes clean = cleanImage();
    Bytes held = clean;
    const Bytes switches{1, 1, 1, 1, 2};
    std::copy(switches.begin(), switches.end(), held.begin() + 49);
    // Each reserve byte gets its own offset as value, so none is zero and a byte that was kept
    // would be seen.
    for (std::size_t i = 55; i < 64; ++i) held[i] = static_cast<std::uint8_t>(i);

    auto page = modelOf(held)->ToJson();
    page["BasicInfo"]["extend"]["autoSleep"] = 3;
    page["BasicInfo"]["extend"]["sensorQuickMode"] = true;
    page["BasicInfo"]["extend"]["animationIndex"] = 4;
    const Bytes written = saved(page, held);
    // These are bytes 45 to 54. The settings at 45, 47, 48 and 54 keep their values 1, 1, 3 and 1,
    // while the five bytes from 49, held as 1, 1, 1, 1, 2, become zeros despite the page's edits.
    EXPECT_EQ(slice(written, 45, 10), (Bytes{1, 0, 1, 3, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(slice(written, 55, 9), Bytes(9, 0));
    EXPECT_EQ(written, clean);

    // Another slot's pedals and wheel, which the page does not carry.
    Bytes other = held;
    // The product is cut to a byte, so offset 268 gets 1876 mod 256 = 84. The pattern differs from
    // the one in cleanImage, so the bytes can only match if they come from this original.
    for (std::size_t i = 268; i < 332; ++i) other[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 404; i < 440; ++i) other[i] = static_cast<std::uint8_t>(i * 11);
    // The expected bytes are parsed and serialised as well, so anything that round trip does to
    // arbitrary bytes counts alike on both sides.
    const Bytes expected = BasicProfileInfo(other).Serialize();
    const Bytes withOther = saved(page, other);
    EXPECT_EQ(slice(withOther, 268, 64), slice(expected, 268, 64));
    EXPECT_EQ(slice(withOther, 404, 36), slice(expected, 404, 36));
}

TEST(BirchProBasicParser, StickResolutionRunsTheOtherWayOnThePage) {
    // The page shows 4 minus the stored value. The middle value 2 is not in the list; it maps to
    // itself and would pass without any reversal.
    for (const auto& [stored, shown] : std::vector<Point>{{0, 4}, {1, 3}, {3, 1}, {4, 0}}) {
        Bytes bytes = cleanImage();
        bytes[54] = static_cast<std::uint8_t>(stored);
        const auto model = modelOf(bytes);
        EXPECT_EQ(model->BasicInfo->extend->stickResolution, shown) << stored;
        EXPECT_EQ(imageOf(*model, bytes)->Serialize(), bytes) << stored;
    }
}

// A disabled dead module reads as the 0..1000 default and is saved enabled with it; a
// disabled motion mapping still shows its stick sensitivity.
TEST(BirchProBasicParser, DisabledModulesReadAsTheirDefaults) {
    Bytes bytes = cleanImage();
    // Both offsets are enable bytes: the dead module's at 2 within the L2 block, which starts at
    // 204, and the mapping's at 25 within the Aim block.
    constexpr std::size_t l2Dead = 204 + 2, aimMap = 440 + 25;
    bytes[l2Dead] = 0;
    bytes[aimMap] = 0;
    bytes[440 + 38] = 7;
    const auto model = modelOf(bytes);
    // The L2 entry is written to JSON and read again as a TriggerProfile, which gives access to
    // the trigger's deadzone.
    const auto l2 = JsonMapper::FromJson<Page::TriggerProfile>(model->KeyProfiles.at("L2").ToJson());
    const auto& deadzone = *l2.deadzone;
    EXPECT_EQ((std::array<std::int32_t, 4>{deadzone.beginDeadzone, deadzone.endDeadzone, deadzone.beginAntiDeadzone,
                                           deadzone.endAntiDeadzone}),
              (std::array<std::int32_t, 4>{50, 1000, 0, 1000}));
    const auto& aim = *model->Motion.at("Aim").advanceMap;
    EXPECT_EQ(aim.outputType, Page::MapOutputType::Off);
    EXPECT_EQ(aim.stickSensitivity, 7);

    const Bytes written = imageOf(*model, bytes)->Serialize();
    // An enable byte is followed by four 16-bit values, high byte first: 0x0032 is 50, 0x03E8 is
    // 1000, then 0 and 1000. The begin value saved for this trigger is thus 50, the same as the
    // page showed.
    EXPECT_EQ(slice(written, l2Dead, 9), (Bytes{0x01, 0x00, 0x32, 0x03, 0xE8, 0x00, 0x00, 0x03, 0xE8}));
    EXPECT_EQ(written[440 + 38], 7);
}

TEST(BirchProBasicParser, RefusesOtherKindsAndASaveWithoutTheOriginal) {
    BasicProfileParser parser;
    const Spruce::BasicProfileInfo base(Bytes(480, 0));
    const Dravin::Profile::Templates::CedarPro::BasicProfileInfo cedar(Bytes(588, 0));
    EXPECT_EQ(failure<ArgumentException>([&] { parser.ToProfileModel(base); }), "Wrong profile type");
    EXPECT_EQ(failure<ArgumentException>([&] { parser.ToProfileModel(cedar); }), "Wrong profile type");
    const Page::LightProfileModel light;
    // The parser has no original at this point, so this error also shows that the model's class is
    // checked before the missing original is.
    EXPECT_EQ(failure<ArgumentException>([&] { parser.ToDeviceProfile(light); }), "Wrong profile type");

    const auto model = modelOf(cleanImage());
    EXPECT_NE(failure<InvalidOperationException>([&] { parser.ToDeviceProfile(*model); }).find("OrginalProfile"),
              std::string::npos);
}

// Page text that does not make a BirchPro profile is refused naming what failed; a save
// that fails leaves the cached image as it was and writes nothing.
TEST(BirchProBasicParser, BadPageProfilesNameWhatFailedAndWriteNothing) {
    const Bytes clean = cleanImage();
    const ordered_json good = modelOf(clean)->ToJson();
    struct Case {
        const char* name;
        // Each change edits a fresh copy of the good page, so a case breaks one thing and the
        // reported error belongs to it.
        std::function<void(ordered_json&)> change;
        std::string kind;
        // Part of the error's text.
        std::string text;
    };
    // An empty text is found in every string, so those cases check the kind of error alone.
    // Erasing index 4 leaves a stick four of its five points; erasing index 2 leaves a trigger two
    // of its three. The value 300 does not fit a byte, whose maximum is 255.
    const std::vector<Case> cases{
        {"key profiles of the wrong shape", [](auto& j) { j["KeyProfiles"] = 5; }, "format", "'KeyProfiles'"},
        {"no FR2", [](auto& j) { j["KeyProfiles"].erase("FR2"); }, "key", "'FR2'"},
        {"no L2", [](auto& j) { j["KeyProfiles"].erase("L2"); }, "key", "'L2'"},
        {"no right stick", [](auto& j) { j["Sticks"].erase("Right"); }, "key", "'Right'"},
        {"no tilt", [](auto& j) { j["Motion"].erase("Tilt"); }, "key", "'Tilt'"},
        {"no BasicInfo", [](auto& j) { j["BasicInfo"] = nullptr; }, "operation", "BasicInfo"},
        {"a trigger of the wrong shape", [](auto& j) { j["KeyProfiles"]["R2"]["deadzone"] = "none"; }, "format",
         "deadzone"},
        {"a stick curve of four points", [](auto& j) { j["Sticks"]["Left"]["curve"]["points"].erase(4); }, "index", ""},
        {"a trigger curve of two points", [](auto& j) { j["KeyProfiles"]["L2"]["curve"]["points"].erase(2); }, "index",
         ""},
        {"a report rate beyond a byte", [](auto& j) { j["BasicInfo"]["extend"]["reportRate"] = 300; }, "overflow", ""},
        {"a stick sensitivity beyond a byte",
         [](auto& j) { j["Motion"]["Aim"]["advanceMap"]["stickSensitivity"] = 300; }, "overflow", ""},
    };
    const BirchPro::Commander commander;
    for (const auto& c : cases) {
        Dravin::Profile::ProfileCacheService cache;
        cache.Update(Spruce::ProfileNumber::Profile1, clean);
        auto json = good;
        c.change(json);
        std::vector<Bytes> packets;
        // saved is an argument of the command call, so when it throws the commander is not entered
        // and packets stays empty.
        const auto [kind, text] = Dravin::Testing::ProfileFixtures::refusalOf([&] {
            packets = commander.GetSaveProfileCommand(Spruce::ProfileNumber::Profile1, saved(json, clean), cache);
        });
        EXPECT_EQ(kind, c.kind) << c.name << ": " << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
        EXPECT_TRUE(packets.empty()) << c.name;
        // The cache was filled before the attempt, so equality here means the old image is still
        // there, not merely that nothing was added.
        EXPECT_EQ(cache.Get(Spruce::ProfileNumber::Profile1), clean) << c.name;
    }
}

}  // namespace BirchProBasicParser
