/*
 * Converts dead zones, curves, triggers, sticks and motion blocks between the device's modules and
 * the page's models, in both directions. The scaling functions are tested first, because the curve
 * parsers and the blocks built on them depend on their rounding. Dead values count to 1000 on both
 * sides, while curve points are stored as 0 to 255 and shown on a scale of 100, stretched over the
 * range between the dead values. Round trips use values chosen to survive that rounding; the other
 * cases show what is replaced, cut or refused.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/Level1000/Models/Blocks.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/AdvanceMotionMapParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/CurveScale.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/DeadzoneParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/LinearParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/MotionParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/StickParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/TriggerLinearParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/TriggerParser.h"
#include "ProfileFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Named apart, as the tests of one folder are compiled together.
namespace Dravin::Testing::Level1000SubParserTests {

namespace Level1000 = ::Dravin::Profile::Templates::Level1000;
namespace Page = ::Dravin::Profile::Models;
namespace SpruceSub = ::Dravin::Profile::Templates::Spruce::Models::SubModules;
using namespace Level1000::Parsers::SubParsers;
using ::Dravin::Architecture::Basic::IndexOutOfRangeException;
using ::Dravin::Architecture::Basic::InvalidOperationException;
using ::Dravin::Testing::ProfileFixtures::code;
using DeadModule = Level1000::Models::SubModules::DeadModule;
using MotionMapModule = Level1000::Models::SubModules::MotionMapModule;
using Bytes = std::vector<std::uint8_t>;
using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Expected wherever a scaled result is not a number or does not fit 32 bits.
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

DeadModule deadModule(bool enabled, std::int32_t front, std::int32_t back, std::int32_t antiFront,
                      std::int32_t antiBack) {
    DeadModule module;
    module.DeadEnable = enabled;
    module.FrontDead = front;
    module.BackDead = back;
    module.AntiFrontDead = antiFront;
    module.AntiBackDead = antiBack;
    return module;
}

// An enabled curve module holding the five stored points (original, target).
SpruceSub::LinearModule curveModule(bool enabled, const Points& stored) {
    // The flag comes from the caller. Type 2 and curvature 40 differ from the 0 and 100 shown for
    // a disabled curve, so a test can tell which was used. stored needs an entry for each of
    // CURVE_POINTS, whose pairs are pointers to the original and target members.
    SpruceSub::LinearModule module;
    module.Enable = enabled;
    module.CurveType = 2;
    module.Curvature = 40;
    for (std::size_t n = 0; n < CURVE_POINTS.size(); ++n) {
        module.*CURVE_POINTS[n].first = stored[n].first;
        module.*CURVE_POINTS[n].second = stored[n].second;
    }
    return module;
}

Points storedPoints(const SpruceSub::LinearModule& module) {
    Points points;
    for (const auto& [original, target] : CURVE_POINTS) points.emplace_back(module.*original, module.*target);
    return points;
}

Points pagePoints(const Page::Curve& curve) {
    Points points;
    // The points are optional in the page's model and must be present here.
    for (const auto& point : *curve.points) points.emplace_back(point.x, point.y);
    return points;
}

Page::Curve pageCurve(std::int32_t type, const Points& points) {
    // The list is set even when empty, so a curve with too few points differs from one with no
    // list at all. Curvature 30 is what the writing test looks for.
    Page::Curve curve{type, 30, std::vector<Page::Point>{}};
    for (const auto& [x, y] : points) curve.points->push_back(Page::Point{x, y});
    return curve;
}

TEST(Level1000DeadzoneParser, DisabledReadsAsTheDefaultAndEveryWriteIsEnabled) {
    // The raw 20, 80, 10 and 90 are not shown while the module is off. Saving what is shown then
    // stores 50, 1000, 0 and 1000 with the flag set, so a disabled dead zone does not survive a
    // round trip.
    const Page::Deadzone shown = DeadzoneParser::GetAppModel(deadModule(false, 20, 80, 10, 90));
    EXPECT_EQ(shown.beginDeadzone, 50);
    EXPECT_EQ(shown.endDeadzone, 1000);
    EXPECT_EQ(shown.beginAntiDeadzone, 0);
    EXPECT_EQ(shown.endAntiDeadzone, 1000);
    EXPECT_EQ(DeadzoneParser::GetDeviceModel(shown)->Serialize(),
              (Bytes{0x01, 0x00, 0x32, 0x03, 0xE8, 0x00, 0x00, 0x03, 0xE8}));

    // Values of an enabled module pass through unchanged, even 65535, far above the usual 1000.
    const Page::Deadzone enabled = DeadzoneParser::GetAppModel(deadModule(true, 700, 65535, 3, 999));
    EXPECT_EQ(enabled.beginDeadzone, 700);
    EXPECT_EQ(enabled.endDeadzone, 65535);
    EXPECT_EQ(enabled.beginAntiDeadzone, 3);
    EXPECT_EQ(enabled.endAntiDeadzone, 999);
    EXPECT_EQ(DeadzoneParser::GetDeviceModel(enabled)->Serialize(),
              (Bytes{0x01, 0x02, 0xBC, 0xFF, 0xFF, 0x00, 0x03, 0x03, 0xE7}));
}

TEST(Level1000CurveScale, DeadValuesCountInTenthsRoundedHalfToEven) {
    struct Case {
        std::int32_t dead;
        std::int32_t tenth;
    };
    // 105 is 10.5 tenths and goes to the even 10, while 115 is 11.5 and goes to 12. The same holds
    // below zero, where -1.5 becomes -2.
    for (const auto& [dead, tenth] :
         {Case{105, 10}, Case{115, 12}, Case{125, 12}, Case{-15, -2}, Case{1000, 100}, Case{65535, 6554}}) {
        const CurveRange range = CurveRange::Of(deadModule(true, dead, dead, dead, dead));
        EXPECT_EQ(range.front, tenth) << dead;
        EXPECT_EQ(range.antiBack, tenth) << dead;
        EXPECT_EQ(CurveRange::Of(Page::Deadzone{dead, dead, dead, dead}).back, tenth) << dead;
        // A stored 0 lies at the start of the range, so the result is the rounded front value
        // itself.
        EXPECT_EQ(CurveScale::ParseLinearDataX(0, deadModule(true, dead, 1000, 0, 0)), tenth) << dead;
    }
}

TEST(Level1000CurveScale, SingleValuesBothWays) {
    struct Case {
        double value;
        double begin;
        double end;
        std::int32_t parsed;
        std::int32_t reversed;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Reading matches begin + value * (end - begin) / 255: 128 over 5..100 is 5 + 47.7, or 53.
    // Writing matches (value - begin) * 255 / (end - begin), and nothing is clamped: 128 gives
    // 330, above a byte. With begin equal to end, reading still gives 10, but writing divides by
    // zero.
    for (const auto& c : {
             Case{128, 5, 100, 53, 330},
             Case{53, 5, 100, 25, 129},  // the page's 53 is stored as 129, not 128
             Case{128, 0, 100, 50, 326},
             Case{50, 0, 100, 20, 128},  // 127.5 to the even 128
             Case{1, 0, 102, 0, 2},      // 2.5 to the even 2
             Case{10, 10, 10, 10, int32Min},
             Case{nan, 0, 100, int32Min, int32Min},
             Case{inf, 0, 100, int32Min, int32Min},
             Case{1e12, 0, 100, int32Min, int32Min},
         }) {
        EXPECT_EQ(CurveScale::ParseLinearData(c.value, c.begin, c.end), c.parsed) << c.value << " " << c.begin;
        EXPECT_EQ(CurveScale::reverseLinearData(c.value, c.begin, c.end), c.reversed) << c.value << " " << c.begin;
    }
    // X scales over the front and back values and Y over the anti values, so a stored 128 reads as
    // 53 on one axis and 50 on the other. Going back, 53 is (53 - 5) * 255 / 95 = 128.8, so a
    // point stored as 128 returns as 129.
    const DeadModule dead = deadModule(true, 50, 1000, 0, 1000);
    EXPECT_EQ(CurveScale::ParseLinearDataX(128, dead), 53);
    EXPECT_EQ(CurveScale::ParseLinearDataY(128, dead), 50);
    EXPECT_EQ(CurveScale::reverseLinearDataX(53, Page::Deadzone{50, 1000, 0, 1000}), 129);
    EXPECT_EQ(CurveScale::reverseLinearDataY(50, Page::Deadzone{50, 1000, 0, 1000}), 128);
}

TEST(Level1000LinearParser, ReadingAllFivePoints) {
    struct Case {
        const char* what;
        DeadModule dead;
        SpruceSub::LinearModule module;
        Points expected;
    };
    // The same stored points serve enabled and disabled curves. Disabled ones ignore them and
    // divide the range into quarters: the middle of 5..100 is 52.5, shown as 52, where a stored
    // 128 would give 53.
    const Points diagonal{{0, 0}, {64, 64}, {128, 128}, {191, 191}, {255, 255}};
    const std::vector<Case> cases{
        {"the disabled default dead zone",
         deadModule(true, 50, 1000, 0, 1000),
         curveModule(false, diagonal),
         {{5, 0}, {29, 25}, {52, 50}, {76, 75}, {100, 100}}},
        {"disabled, from the raw values of a disabled dead module",
         deadModule(false, 200, 800, 100, 900),
         curveModule(false, diagonal),
         {{20, 10}, {35, 30}, {50, 50}, {65, 70}, {80, 90}}},
        {"enabled over 0..1000",
         deadModule(true, 0, 1000, 0, 1000),
         curveModule(true, diagonal),
         {{0, 0}, {25, 25}, {50, 50}, {75, 75}, {100, 100}}},
        {"enabled, 128 over 50..1000 is 53",
         deadModule(true, 50, 1000, 0, 1000),
         curveModule(true, {{128, 128}, {0, 255}, {255, 0}, {1, 2}, {3, 4}}),
         {{53, 50}, {5, 100}, {100, 0}, {5, 1}, {6, 2}}},
        {"enabled, dead values of a disabled module still scale",
         deadModule(false, 100, 600, 200, 700),
         curveModule(true, diagonal),
         {{10, 20}, {23, 33}, {35, 45}, {47, 57}, {60, 70}}},
    };
    for (const auto& c : cases) {
        // The dead module's values are used even when its flag is off, unlike in DeadzoneParser,
        // which then shows the defaults. 200..800 gives points from 20 to 80.
        const Page::Curve curve = LinearParser::GetAppModel(c.module, c.dead);
        EXPECT_EQ(pagePoints(curve), c.expected) << c.what;
        EXPECT_EQ(curve.type, c.module.Enable ? 2 : 0) << c.what;
        EXPECT_EQ(curve.curvature, c.module.Enable ? 40 : 100) << c.what;
    }
}

TEST(Level1000LinearParser, DefaultPointsWithoutADeadModuleSpanTheWholeRange) {
    // No dead module means the full range of 0 to 100 on both axes.
    std::vector<Page::Point> points = LinearParser::buildDefaultFivePoints(nullptr);
    Points pairs;
    for (const auto& point : points) pairs.emplace_back(point.x, point.y);
    EXPECT_EQ(pairs, (Points{{0, 0}, {25, 25}, {50, 50}, {75, 75}, {100, 100}}));
}

TEST(Level1000LinearParser, WritingAllFivePoints) {
    struct Case {
        const char* what;
        Page::Deadzone deadzone;
        Page::Curve curve;
        Points stored;
        bool enabled;
    };
    // Type 255 alone is stored as disabled; type 0 is stored as enabled. The middle default point
    // shows rounding at work: 52 gives 47 * 255 / 95 = 126.2, so 126 and not 128.
    const std::vector<Case> cases{
        {"the default points come back as stored",
         {50, 1000, 0, 1000},
         pageCurve(0, {{5, 0}, {29, 25}, {52, 50}, {76, 75}, {100, 100}}),
         {{0, 0}, {64, 64}, {126, 128}, {191, 191}, {255, 255}},
         true},
        {"53 is stored as 129; points past the fifth are ignored",
         {50, 1000, 0, 1000},
         pageCurve(1, {{53, 50}, {5, 0}, {100, 100}, {5, 0}, {5, 0}, {99, 99}}),
         {{129, 128}, {0, 0}, {255, 255}, {0, 0}, {0, 0}},
         true},
        {"type 255 is written disabled",
         {0, 1000, 0, 1000},
         pageCurve(255, {{50, 50}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}),
         {{128, 128}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
         false},
        {"nothing is clamped: the low byte is kept",
         {0, 1000, 0, 1000},
         pageCurve(1, {{200, -10}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}),
         {{510 & 0xFF, -26 & 0xFF}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
         true},
        {"100 and 104 both count as 10: every x is INT32_MIN, stored as 0",
         {100, 104, 0, 1000},
         pageCurve(1, {{10, 10}, {20, 20}, {30, 30}, {40, 40}, {50, 50}}),
         {{0, 26}, {0, 51}, {0, 76}, {0, 102}, {0, 128}},
         true},
    };
    for (const auto& c : cases) {
        const auto module = LinearParser::GetDeviceModel(c.curve, c.deadzone);
        EXPECT_EQ(module->Enable, c.enabled) << c.what;
        EXPECT_EQ(module->CurveType, c.curve.type) << c.what;
        EXPECT_EQ(module->Curvature, 30) << c.what;
        // Serialized and parsed again, because the cut to the low byte happens in writing: 200
        // scales to 510 and is stored as 254, -10 scales to -25.5, rounds to -26 and is stored as
        // 230.
        SpruceSub::LinearModule written(module->Serialize());
        EXPECT_EQ(storedPoints(written), c.stored) << c.what;
    }
    // Before writing, the module still holds the full 32-bit number. Its low byte is 0, which
    // explains the zeros in the last case above.
    EXPECT_EQ(LinearParser::GetDeviceModel(pageCurve(1, {{10, 10}, {20, 20}, {30, 30}, {40, 40}, {50, 50}}),
                                           Page::Deadzone{100, 104, 0, 1000})
                  ->OriginalData1,
              int32Min);
}

TEST(Level1000LinearParser, FewerThanFivePointsFail) {
    const Page::Deadzone deadzone{0, 1000, 0, 1000};
    // Four points and no list at all are told apart by the exception.
    EXPECT_THROW(LinearParser::GetDeviceModel(pageCurve(1, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}), deadzone),
                 IndexOutOfRangeException);
    EXPECT_THROW(LinearParser::GetDeviceModel(Page::Curve{1, 1, std::nullopt}, deadzone), InvalidOperationException);
}

TEST(Level1000TriggerLinearParser, ThreeShownPointsBetweenFixedEnds) {
    // The outer points hold odd values on purpose: reading must leave them out and writing must
    // not depend on them.
    const Points stored{{9, 9}, {64, 128}, {128, 64}, {191, 191}, {7, 7}};
    const Page::Curve disabled =
        TriggerLinearParser::GetAppModel(curveModule(false, stored), deadModule(true, 200, 800, 100, 900));
    // Fixed quarters of 0 to 100, although the dead values span 20..80 and 10..90. The five-point
    // parser would follow those values.
    EXPECT_EQ(pagePoints(disabled), (Points{{25, 25}, {50, 50}, {75, 75}}));
    EXPECT_EQ(disabled.type, 0);
    EXPECT_EQ(disabled.curvature, 100);

    const Page::Curve enabled =
        TriggerLinearParser::GetAppModel(curveModule(true, stored), deadModule(true, 50, 1000, 0, 1000));
    EXPECT_EQ(pagePoints(enabled), (Points{{29, 50}, {53, 25}, {76, 75}}));

    const auto written = TriggerLinearParser::GetDeviceModel(disabled, Page::Deadzone{50, 1000, 0, 1000});
    EXPECT_TRUE(written->Enable);
    // The ends are always stored as 0 and 255. Between them x is scaled over 5..100, so 25 becomes
    // 20 * 255 / 95 = 53.7, stored as 54, while y over 0..100 gives 64.
    EXPECT_EQ(storedPoints(*written), (Points{{0, 0}, {54, 64}, {121, 128}, {188, 191}, {255, 255}}));
    // Three points are required and a fourth is ignored. Page points 0 and 100 land on the fixed
    // ends, which explains the repeated pairs.
    const auto manyPoints = TriggerLinearParser::GetDeviceModel(pageCurve(255, {{0, 0}, {50, 50}, {100, 100}, {7, 7}}),
                                                                Page::Deadzone{0, 1000, 0, 1000});
    EXPECT_FALSE(manyPoints->Enable);
    EXPECT_EQ(storedPoints(*manyPoints), (Points{{0, 0}, {0, 0}, {128, 128}, {255, 255}, {255, 255}}));
    EXPECT_THROW(TriggerLinearParser::GetDeviceModel(pageCurve(1, {{1, 1}, {2, 2}}), Page::Deadzone{0, 1000, 0, 1000}),
                 IndexOutOfRangeException);
}

TEST(Level1000TriggerParser, TriggerBothWays) {
    Level1000::Models::TriggerKeyProfile block;
    ProfileFixtures::keyModules(block, 6, {"R2", "CRO"}, true);
    block.DeadModule = std::make_shared<DeadModule>(deadModule(true, 0, 1000, 0, 1000));
    // Picked to come back exactly: 76 reads as 30, which is 76.5 and goes to the even 76, and 178
    // reads as 70, which is 178.5 and goes to 178. The ends must be 0 and 255, since writing puts
    // those there.
    block.LinearModule = std::make_shared<SpruceSub::LinearModule>(
        curveModule(true, {{0, 0}, {51, 76}, {128, 128}, {204, 178}, {255, 255}}));
    block.QuickTriggerModule = std::make_shared<SpruceSub::QuickTriggerModule>();
    // Shown as mode 2 below, yet the byte has to return as 0x82 for the round trip to match.
    block.QuickTriggerModule->Status = 0x82;
    block.QuickTriggerModule->StartValue = 20;
    block.QuickTriggerModule->EndValue = 70;

    const Page::TriggerProfile trigger = TriggerParser::GetAppModel(block);
    EXPECT_EQ(trigger.key->mapKeys, (std::vector<std::string>{"R2", "CRO"}));
    EXPECT_EQ(trigger.key->turbo, 6);
    EXPECT_EQ(pagePoints(*trigger.curve), (Points{{20, 30}, {50, 50}, {80, 70}}));
    EXPECT_EQ(trigger.deadzone->endDeadzone, 1000);
    EXPECT_EQ(trigger.hairTrigger->mode, 2);

    const auto written = TriggerParser::GetDeviceModel(trigger);
    EXPECT_EQ(written->Serialize(), block.Serialize());

    Page::TriggerProfile noCurve = trigger;
    // A trigger without a curve is refused; no default takes its place.
    noCurve.curve.reset();
    EXPECT_THROW(TriggerParser::GetDeviceModel(noCurve), InvalidOperationException);
}

TEST(Level1000StickParser, StickBothWaysWithFivePoints) {
    Level1000::Models::StickKeyProfile block;
    block.Enable = true;
    block.RawOutputEnable = true;
    block.DeadModule = std::make_shared<DeadModule>(deadModule(true, 0, 1000, 0, 1000));
    // All five points are shown for a stick, so the ends are free: 26 reads as 10 and 230 as 90,
    // and both return exactly because 25.5 and 229.5 round to the even 26 and 230.
    block.LinearModule = std::make_shared<SpruceSub::LinearModule>(
        curveModule(true, {{0, 26}, {51, 76}, {128, 128}, {204, 178}, {255, 230}}));
    block.StickMapModule = ProfileFixtures::stickMap<SpruceSub::StickMapModule>(2, true, false, 1, 60, 40,
                                                                                {"NC", "Up", "Under", "Left", "Right"});

    const Page::StickProfile stick = StickParser::GetAppModel(block, "Left");
    EXPECT_TRUE(stick.rawEnabled);
    EXPECT_EQ(pagePoints(*stick.curve), (Points{{0, 10}, {20, 30}, {50, 50}, {80, 70}, {100, 90}}));
    EXPECT_EQ(stick.advanceMap->outputType, Page::MapOutputType::Right);
    EXPECT_EQ(StickParser::GetDeviceModel(stick)->Serialize(), block.Serialize());

    Page::StickProfile fourPoints = stick;
    // Five points are needed here, where a trigger gets by with three.
    fourPoints.curve->points->pop_back();
    EXPECT_THROW(StickParser::GetDeviceModel(fourPoints), IndexOutOfRangeException);
}

TEST(Level1000MotionParser, StickSensitivityIsShownEvenWithMappingOff) {
    Level1000::Models::SensorModule block;
    block.ActivateAxis = 0;
    block.ActivateKey = code("L2");
    block.ActivateBehavior = 1;
    // Off, with values other than the defaults: the dead zone is then shown as the default 50, but
    // the curve below still runs over the raw 100..500, from 10 to 50.
    block.DeadModule = std::make_shared<DeadModule>(deadModule(false, 100, 500, 0, 1000));
    block.LinearModule =
        std::make_shared<SpruceSub::LinearModule>(curveModule(false, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    auto map = std::make_shared<MotionMapModule>();
    map->FlipZ = true;
    map->StickSensitivity = 7;
    block.StickMapModule = map;

    const Page::MotionProfile motion = MotionParser::GetAppModel(block);
    EXPECT_EQ(motion.orientation, 0);
    EXPECT_EQ(motion.triggerKey, "L2");
    EXPECT_EQ(motion.advanceMap->stickSensitivity, 7);
    // With mapping off the set FlipZ is not shown either; the sensitivity is the one map value
    // expected to come through.
    EXPECT_EQ(motion.advanceMap->outputType, Page::MapOutputType::Off);
    EXPECT_FALSE(motion.advanceMap->reverseHorizontal_Yaw);
    EXPECT_EQ(motion.deadzone->beginDeadzone, 50);
    EXPECT_EQ(pagePoints(*motion.curve), (Points{{10, 0}, {20, 25}, {30, 50}, {40, 75}, {50, 100}}));

    const auto written = MotionParser::GetDeviceModel(motion);
    // Writing does not restore the block it came from: the axis read as 0 is stored as 2, and the
    // map that was off is stored as enabled.
    EXPECT_EQ(written->ActivateAxis, 2);
    const auto& writtenMap = dynamic_cast<const MotionMapModule&>(*written->StickMapModule);
    EXPECT_EQ(writtenMap.StickSensitivity, 7);
    EXPECT_TRUE(writtenMap.MapEnable);
    EXPECT_EQ(written->Serialize().size(),
              static_cast<std::size_t>(Level1000::Models::SensorModule::GetPacketLength()));

    Level1000::Models::SensorModule baseMap = block;
    // The copy gets a pointer to another module, and block keeps its own. A map of the base type
    // has no sensitivity to show, so reading fails.
    baseMap.StickMapModule = std::make_shared<SpruceSub::StickMapModule>();
    EXPECT_THROW(MotionParser::GetAppModel(baseMap), InvalidOperationException);
}

TEST(Level1000AdvanceMotionMapParser, YawAndSensitivityBothWays) {
    auto map = ProfileFixtures::stickMap<MotionMapModule>(4, true, true, 1, 30, 80, {"NC", "CRO", "NC", "NC", "NC"});
    // FlipZ is the member shown as the reversed yaw.
    map->FlipZ = true;
    map->StickSensitivity = 250;
    const Page::AdvanceMap shown = AdvanceMotionMapParser::GetAppModel(*map, "Off");
    EXPECT_EQ(shown.outputType, Page::MapOutputType::Mouse);
    EXPECT_TRUE(shown.reverseHorizontal_Yaw);
    EXPECT_EQ(shown.stickSensitivity, 250);
    EXPECT_EQ(shown.wheelMapping->up, "CRO");
    EXPECT_EQ(AdvanceMotionMapParser::GetDeviceModel(shown)->Serialize(), map->Serialize());

    Page::AdvanceMap noWheel = shown;
    // The wheel mapping is required for writing, even though the output type is the mouse.
    noWheel.wheelMapping.reset();
    EXPECT_THROW(AdvanceMotionMapParser::GetDeviceModel(noWheel), InvalidOperationException);
}

}  // namespace Dravin::Testing::Level1000SubParserTests
