/*
 * Checks the conversion between the byte image of a basic profile and the model the page edits, in
 * both directions. The usual path is bytes to model to JSON to model to bytes: airModel covers the
 * first step, airPage the first two, and airImage the rest up to an image whose Serialize gives
 * the bytes. Writing back needs the original image as well as the page, so airImage takes both.
 * The tests pin which bytes hold the sleep time, trigger calibration and animation, which input is
 * refused, and in what order faults are noticed. The last test adds the save command and its
 * cache, to show that a refused page changes neither.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/LightProfileModel.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/SampleKeyProfile.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Core/Profile/Templates/BirchProAir/BirchProAirRgbProfileInfo.h"
#include "Core/Profile/Templates/BirchProAir/Commander.h"
#include "Core/Profile/Templates/BirchProAir/Models/SleepTime.h"
#include "Core/Profile/Templates/BirchProAir/Models/TriggerProfile.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "ProfileFixtures.h"
#include "fixtures/profiles/BirchProAirImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Dravin::Profile::Templates;
namespace Page = Dravin::Profile::Models;
namespace Air = Dravin::Profile::Templates::BirchProAir;
using Dravin::Architecture::Basic::ArgumentException;
using Dravin::Architecture::Basic::FormatException;
using Dravin::Architecture::Basic::IndexOutOfRangeException;
using Dravin::Architecture::Basic::InvalidOperationException;
using Dravin::Architecture::Basic::JsonMapper;
using Dravin::Architecture::Basic::KeyNotFoundException;
using Dravin::Testing::ProfileFixtures::cleanBasicImage;
using Dravin::Testing::ProfileFixtures::keysOf;
using Dravin::Testing::ProfileImages::BirchProAirExtendBytes;
using Dravin::Testing::ProfileImages::WithBirchProAirExtend;
using nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Index in the serialized image where the 13 reserve bytes start; they end at 63. Within them the
// tests use 0 for the sleep time, 1 and 2 for short travel of L2 and R2, 3 and 4 for their
// auto-calibration, and 12 for the animation, so the animation is image byte 51 + 12 = 63.
constexpr std::size_t airReserveAt = 51;

Bytes airBasicFixture() { return WithBirchProAirExtend(cleanBasicImage()); }

// Overwrites from the start of the reserve and leaves later bytes alone, so a five-byte list keeps
// the fixture's animation. The image is taken by value, which keeps the caller's bytes intact.
// Nothing is grown: the image must already reach 51 plus the length of the list.
Bytes withAirReserve(Bytes image, const Bytes& reserve) {
    std::copy(reserve.begin(), reserve.end(), image.begin() + airReserveAt);
    return image;
}

// The slot is set by hand because the image is built from bytes alone. The cast gives null if the
// parser returns a model of another type.
std::shared_ptr<Page::ProfileModel> airModel(const Bytes& bytes, std::int32_t slot = 1) {
    Spruce::BasicProfileInfo image(bytes);
    image.ProfileIndex = slot;
    return std::dynamic_pointer_cast<Page::ProfileModel>(Air::Parsers::BasicProfileParser().ToProfileModel(image));
}

// The page's JSON of the image, as the page would send it back.
ordered_json airPage(const Bytes& bytes) { return airModel(bytes)->ToJson(); }

// Dumps the page to text and parses it again, so the parser sees a model built from text and not
// the one the test started from. OrginalProfile has to be set before ToDeviceProfile, which
// otherwise throws InvalidOperationException.
std::shared_ptr<Spruce::BasicProfileInfo> airImage(const ordered_json& page, const Bytes& original) {
    Air::Parsers::BasicProfileParser parser;
    parser.OrginalProfile = std::make_shared<Spruce::BasicProfileInfo>(original);
    return std::dynamic_pointer_cast<Spruce::BasicProfileInfo>(
        parser.ToDeviceProfile(JsonMapper::Parse<Page::ProfileModel>(page.dump())));
}

// Returns a copy, so the result outlives the model. An entry that is not a TriggerProfile yields a
// default one, while a missing name throws from at().
Air::Models::TriggerProfile airTrigger(const Page::ProfileModel& model, const char* name) {
    const auto* trigger = model.KeyProfiles.at(name).As<Air::Models::TriggerProfile>();
    return trigger ? *trigger : Air::Models::TriggerProfile{};
}

}  // namespace

TEST(BirchProAirBasicParser, TheFixtureGoesThroughThePageTextAndBackUnchanged) {
    const auto model = airModel(airBasicFixture());
    const auto& extend = *model->BasicInfo->extend;
    EXPECT_EQ(extend.autoSleep, static_cast<std::int32_t>(Air::Models::SleepTime::TenMins));
    EXPECT_EQ(extend.animationIndex, 2);
    EXPECT_EQ(extend.reportRate, 3);
    EXPECT_TRUE(extend.dpadDiagonalLockEnable);
    EXPECT_FALSE(extend.sensorQuickMode);
    EXPECT_EQ(extend.stickResolution, 0);
    EXPECT_TRUE(airTrigger(*model, "L2").autoCalibration);
    EXPECT_TRUE(airTrigger(*model, "R2").autoCalibration);
    // Both the count and the order are pinned, since the JSON keeps insertion order and the page
    // receives the keys in that sequence.
    EXPECT_EQ(keysOf(model->KeyProfiles).size(), 22u);
    EXPECT_EQ(keysOf(model->KeyProfiles).back(), "R2");
    EXPECT_EQ(model->ToJson()["KeyProfiles"]["L2"]["autoCalibration"], true);

    // The fixture also serves as the original here, so equality alone would hold even if the
    // fixture lacked the controller's own bytes. Comparing bytes 45 to 63 with
    // BirchProAirExtendBytes closes that gap.
    const Bytes back = airImage(model->ToJson(), airBasicFixture())->Serialize();
    EXPECT_EQ(back, airBasicFixture());
    EXPECT_EQ(Bytes(back.begin() + 45, back.begin() + 64), BirchProAirExtendBytes());
}

TEST(BirchProAirBasicParser, OnlyShortTravelOnWithAutoCalibrationOffReadsAsFalse) {
    struct Case {
        std::uint8_t shortTravel, autoCalibration;
        bool read;
    };
    // Of these pairs only {1, 0} reads as false. Short travel counts as on at exactly 1, so 2 and
    // 255 read like 0, and a calibration byte of 2 reads as on.
    const std::vector<Case> cases{{0, 0, true}, {0, 1, true}, {1, 1, true},  {1, 0, false},
                                  {2, 0, true}, {1, 2, true}, {255, 0, true}};
    for (const auto& c : cases) {
        // The other trigger is held at short travel 1 and calibration 1, which must read true, so
        // mixed-up offsets show. For {1, 0} the reserve is {0, 1, 1, 0, 1}: L2 takes bytes 1 and 3
        // and reads false, R2 takes bytes 2 and 4 and reads true.
        const auto l2 = airModel(withAirReserve(airBasicFixture(), {0, c.shortTravel, 1, c.autoCalibration, 1}));
        EXPECT_EQ(airTrigger(*l2, "L2").autoCalibration, c.read) << int(c.shortTravel) << "," << int(c.autoCalibration);
        EXPECT_TRUE(airTrigger(*l2, "R2").autoCalibration);
        // The same pair moved to the bytes of R2: {1, 0} now gives {0, 1, 1, 1, 0}, and L2 must
        // stay true.
        const auto r2 = airModel(withAirReserve(airBasicFixture(), {0, 1, c.shortTravel, 1, c.autoCalibration}));
        EXPECT_EQ(airTrigger(*r2, "R2").autoCalibration, c.read) << int(c.shortTravel) << "," << int(c.autoCalibration);
        EXPECT_TRUE(airTrigger(*r2, "L2").autoCalibration);
    }

    // A controller with L2 in short travel without auto-calibration, sleeping after ten
    // minutes, on animation 2.
    const auto model = airModel(withAirReserve(airBasicFixture(), {3, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(model->BasicInfo->extend->autoSleep, 3);
    EXPECT_FALSE(airTrigger(*model, "L2").autoCalibration);
    EXPECT_TRUE(airTrigger(*model, "R2").autoCalibration);
    EXPECT_EQ(model->BasicInfo->extend->animationIndex, 2);
}

TEST(BirchProAirBasicParser, WritesTheReserveFromSleepTimeTriggersAndAnimation) {
    struct Case {
        std::int32_t autoSleep;
        bool l2, r2;
        std::int32_t animation;
        Bytes reserve;
    };
    // Each switch is written to both of its trigger's bytes, so L2 on and R2 off gives 1, 0, 1, 0
    // after the sleep time. Sleep time and animation keep only their low byte: 258 becomes 2, 257
    // becomes 1 and -1 becomes 255. Reserve bytes 5 to 11 are written as 0.
    const std::vector<Case> cases{
        {2, true, false, 1, {2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {258, false, true, 257, {2, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {0, false, false, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-1, true, true, 4, {255, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 4}},
    };
    for (const auto& c : cases) {
        // The page is read from a reserve full of nines, so a nine in the result would mean that a
        // raw reserve byte had travelled through the page.
        ordered_json page = airPage(withAirReserve(airBasicFixture(), {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}));
        page["BasicInfo"]["extend"]["autoSleep"] = c.autoSleep;
        page["BasicInfo"]["extend"]["animationIndex"] = c.animation;
        page["KeyProfiles"]["L2"]["autoCalibration"] = c.l2;
        page["KeyProfiles"]["R2"]["autoCalibration"] = c.r2;
        const Bytes bytes = airImage(page, airBasicFixture())->Serialize();
        EXPECT_EQ(Bytes(bytes.begin() + airReserveAt, bytes.begin() + 64), c.reserve) << c.autoSleep;
    }
}

TEST(BirchProAirBasicParser, SensorQuickModeAndStickResolutionAreNeitherShownNorKept) {
    Bytes image = airBasicFixture();
    // Bytes 49 and 50 belong to sensorQuickMode and stickResolution. Both are 0 in the fixture, so
    // they are set here to make a value that gets through visible.
    image[49] = 1;
    image[50] = 3;
    ordered_json page = airPage(image);
    EXPECT_EQ(page["BasicInfo"]["extend"]["sensorQuickMode"], false);
    EXPECT_EQ(page["BasicInfo"]["extend"]["stickResolution"], 0);
    page["BasicInfo"]["extend"]["sensorQuickMode"] = true;
    page["BasicInfo"]["extend"]["stickResolution"] = 2;
    // The original holds 1 and 3 and the page holds true and 2, yet both bytes come out as 0. The
    // result therefore equals the untouched fixture, not the image passed in as the original.
    const Bytes bytes = airImage(page, image)->Serialize();
    EXPECT_EQ(bytes[49], 0);
    EXPECT_EQ(bytes[50], 0);
    EXPECT_EQ(bytes, airBasicFixture());
}

TEST(BirchProAirBasicParser, TheTriggerBlocksDoNotDependOnAutoCalibration) {
    ordered_json page = airPage(airBasicFixture());
    const auto withCalibration = airImage(page, airBasicFixture());
    page["KeyProfiles"]["L2"]["autoCalibration"] = false;
    // Removing the field, where L2 has it set to false, also covers a page that does not send the
    // switch at all.
    page["KeyProfiles"]["R2"].erase("autoCalibration");
    const auto without = airImage(page, airBasicFixture());
    EXPECT_EQ(withCalibration->L2->Serialize(), without->L2->Serialize());
    EXPECT_EQ(withCalibration->R2->Serialize(), without->R2->Serialize());
    // Shows that the edit did reach the image. Without it the two equal trigger blocks could
    // simply mean that the page change was lost.
    EXPECT_NE(withCalibration->Serialize(), without->Serialize());
}

TEST(BirchProAirBasicParser, TheTriggersAreReadBeforeAnythingElse) {
    ordered_json page = airPage(airBasicFixture());
    // Every page below carries two further faults, null settings and no Up key, so an error about
    // a trigger proves the triggers were looked at first. The final check expects
    // InvalidOperationException and not KeyNotFoundException, which puts the settings ahead of the
    // remaining keys.
    page["BasicInfo"] = nullptr;
    page["KeyProfiles"].erase("Up");
    ordered_json noL2 = page;
    noL2["KeyProfiles"].erase("L2");
    try {
        airImage(noL2, airBasicFixture());
        // Reached only when nothing was thrown. An exception of another type passes the catch
        // below and fails the test by itself.
        ADD_FAILURE();
    } catch (const KeyNotFoundException& e) {
        EXPECT_NE(std::string(e.what()).find("'L2'"), std::string::npos) << e.what();
    }
    ordered_json badR2 = page;
    badR2["KeyProfiles"]["R2"]["autoCalibration"] = "maybe";
    try {
        airImage(badR2, airBasicFixture());
        ADD_FAILURE();
    } catch (const FormatException& e) {
        EXPECT_NE(std::string(e.what()).find("'KeyProfiles.R2.autoCalibration'"), std::string::npos) << e.what();
    }
    // With both triggers readable, the missing settings come next.
    EXPECT_THROW(airImage(page, airBasicFixture()), InvalidOperationException);
}

TEST(BirchProAirBasicParser, RefusesOtherKindsAMissingOriginalAndAShortReserve) {
    Air::Parsers::BasicProfileParser parser;
    const Air::BirchProAirRgbProfileInfo light(Dravin::Testing::ProfileImages::BirchProAirLightImage(), true);
    try {
        parser.ToProfileModel(light);
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Wrong profile type");
    }
    EXPECT_THROW(parser.ToDeviceProfile(Page::LightProfileModel()), ArgumentException);
    // The model is of the right kind, but this parser was never given an OrginalProfile to write
    // onto.
    EXPECT_THROW(parser.ToDeviceProfile(*airModel(airBasicFixture())), InvalidOperationException);

    Spruce::BasicProfileInfo shortReserve(airBasicFixture());
    // With four bytes left, the calibration of R2 at index 4 and the animation at index 12 no
    // longer exist. Reading must throw and not run past the end.
    shortReserve.BasicModule->ExtendModule->Reservers.resize(4);
    EXPECT_THROW(parser.ToProfileModel(shortReserve), IndexOutOfRangeException);
}

// Each refusal names what failed, and a save that fails leaves the cached image as it was
// and writes nothing.
TEST(BirchProAirBasicParser, BadPageProfilesNameWhatFailedAndWriteNothing) {
    struct Case {
        const char* name;
        // Breaks one thing in an otherwise good page, so the refusal can only come from that edit.
        std::function<void(ordered_json&)> edit;
        // The word refusalOf gives for the type of exception, such as "key" for a missing entry;
        // text is a part of the message that must appear.
        std::string kind;
        std::string text;
    };
    // A report rate of 256 is refused as overflow, where the sleep time and animation would be cut
    // to their low byte. That message names the image's field, PollingRateGear, and not the page's
    // reportRate.
    const std::vector<Case> cases{
        {"no FR2", [](auto& j) { j["KeyProfiles"].erase("FR2"); }, "key", "'FR2'"},
        {"no right stick", [](auto& j) { j["Sticks"].erase("Right"); }, "key", "'Right'"},
        {"no R2", [](auto& j) { j["KeyProfiles"].erase("R2"); }, "key", "'R2'"},
        {"a trigger of another shape", [](auto& j) { j["KeyProfiles"]["L2"] = ordered_json::array(); }, "format",
         "'KeyProfiles.L2' must hold an object, not an array"},
        {"a switch that is not true or false", [](auto& j) { j["KeyProfiles"]["L2"]["autoCalibration"] = 2; }, "format",
         "'KeyProfiles.L2.autoCalibration'"},
        {"a sleep time that is not a number", [](auto& j) { j["BasicInfo"]["extend"]["autoSleep"] = "soon"; }, "format",
         "'BasicInfo.extend.autoSleep'"},
        {"no motor settings", [](auto& j) { j["BasicInfo"]["motor"] = nullptr; }, "operation", "motor is missing"},
        {"a report rate a byte cannot take", [](auto& j) { j["BasicInfo"]["extend"]["reportRate"] = 256; }, "overflow",
         "PollingRateGear"},
    };
    const BirchProAir::Commander commander;
    for (const auto& c : cases) {
        // A new cache for each case, filled with the fixture, keeps one case from hiding a change
        // made by another.
        Dravin::Profile::ProfileCacheService cache;
        cache.Update(Spruce::ProfileNumber::Profile1, airBasicFixture());
        ordered_json page = airPage(airBasicFixture());
        c.edit(page);
        std::vector<Bytes> packets;
        // The image is built and serialized as an argument, so a page the parser refuses never
        // reaches the commander. The assignment to packets is then skipped and the list stays
        // empty.
        const auto [kind, text] = Dravin::Testing::ProfileFixtures::refusalOf([&] {
            packets = commander.GetSaveProfileCommand(Spruce::ProfileNumber::Profile1,
                                                      airImage(page, airBasicFixture())->Serialize(), cache);
        });
        EXPECT_EQ(kind, c.kind) << c.name << ": " << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
        EXPECT_TRUE(packets.empty()) << c.name;
        EXPECT_EQ(cache.Get(Spruce::ProfileNumber::Profile1), airBasicFixture()) << c.name;
    }
}
