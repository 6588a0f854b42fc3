/*
 * Converts parts of a profile between the controller's modules and the page models, in both
 * directions, and compares the results with worked values. Reading goes through GetAppModel or
 * ToAppModel, writing through GetDeviceModel or ToDeviceModel, and several tests read a module,
 * write the result back and compare the serialized bytes. Disabled dead zones, curves and maps
 * read as defaults instead of their stored values, so such a trip need not restore the bytes.
 * Curve values outside a byte stay in the module and are cut to their low 8 bits on serializing.
 * The page parts left out in these tests make the write throw instead of being filled in.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/AdvanceMapParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/AdvanceMotionMapParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BasicParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/DeadzoneParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/HairTriggerParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/LinearParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/MapKeyParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/MotionParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/StickParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/TriggerParser.h"
#include "ProfileFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace Dravin::Profile::Templates::Spruce;
using namespace Dravin::Profile::Templates::Spruce::Models;
using namespace Dravin::Profile::Templates::Spruce::Models::SubModules;
using namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers;
namespace Page = Dravin::Profile::Models;
using Dravin::Architecture::Basic::IndexOutOfRangeException;
using Dravin::Architecture::Basic::InvalidOperationException;
using Dravin::Testing::ProfileFixtures::code;
using Dravin::Testing::ProfileFixtures::dead;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Fills the map slots that have no name.
constexpr std::int32_t selfCode = 0;
// The code of NC, written where a name is given but not known, the empty name included.
constexpr std::int32_t ncCode = 255;

DeadModule deadModule(bool enabled, std::int32_t f, std::int32_t b, std::int32_t af, std::int32_t ab) {
    DeadModule module = *dead(f, b, af, ab);
    module.DeadEnable = enabled;
    return module;
}

// Only the first of the three points can be varied, through OriginalData2 and TargetData2; the
// others sit at the ends of the byte range.
LinearModule linearModule(bool enabled, std::int32_t o2, std::int32_t t2) {
    LinearModule module;
    module.Enable = enabled;
    module.CurveType = 2;
    module.Curvature = 40;
    module.OriginalData2 = o2;
    module.TargetData2 = t2;
    module.OriginalData3 = 255;
    module.TargetData3 = 255;
    module.OriginalData4 = 0;
    module.TargetData4 = 0;
    return module;
}

Page::Curve pageCurve(std::int32_t type, std::vector<Page::Point> points) { return Page::Curve{type, 30, points}; }

}  // namespace

TEST(BasicParser, MotorLevelsAndPercentages) {
    // Levels are whole steps of 25 percent, rounded down and held between 0 and 4: 49 gives 1 and
    // 255 gives 4.
    const std::vector<std::pair<std::int32_t, std::int32_t>> levels{
        {0, 0}, {24, 0}, {25, 1}, {49, 1}, {50, 2}, {74, 2}, {75, 3}, {99, 3}, {100, 4}, {255, 4}, {-5, 0}};
    for (const auto& [percentage, level] : levels) {
        EXPECT_EQ(BasicParser::parseMotorValue(percentage), level) << percentage;
    }
    // The way back is level times 25, held between 0 and 100. The fine part is lost, as 49 becomes
    // level 1 and then 25.
    const std::vector<std::pair<std::int32_t, std::int32_t>> percentages{{-1, 0}, {0, 0},   {1, 25}, {2, 50},
                                                                         {3, 75}, {4, 100}, {9, 100}};
    for (const auto& [level, percentage] : percentages) {
        EXPECT_EQ(BasicParser::reverseMotorValue(level), percentage) << level;
    }
}

TEST(BasicParser, SettingsBothWays) {
    BasicProfileInfo image(Dravin::Testing::ProfileFixtures::cleanBasicImage());
    auto& extend = *image.BasicModule->ExtendModule;
    // Thirteen bytes, of which the last is read as the animation index; the 9s fill the rest to
    // show whether they leak into the written module.
    extend.Reservers = Bytes{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 42};

    const Page::BasicInfo info = BasicParser::ToAppModel(image);
    EXPECT_EQ(info.ProfileName, "Race \xC3\x9C 2");
    EXPECT_EQ(info.motor->leftMotor, 3);
    EXPECT_EQ(info.motor->ltMotor, 4);
    EXPECT_TRUE(info.motor->ltMotorForcibly);
    EXPECT_FALSE(info.motor->ltMotorSync);
    EXPECT_FALSE(info.motor->rtMotorForcibly);
    EXPECT_TRUE(info.motor->rtMotorSync);
    EXPECT_EQ(info.audio->audioMixer, 200);
    EXPECT_TRUE(info.extend->swapLS2DPad);
    EXPECT_EQ(info.extend->stickResolution, 3);
    EXPECT_EQ(info.extend->animationIndex, 42);
    EXPECT_EQ(info.extend->autoSleep, 0);

    // The controller's reserved bytes are not kept; the animation index goes last.
    Page::ProfileModel model;
    model.BasicInfo = info;
    // 300 does not fit in the reserved byte and is written as 300 - 256 = 44.
    model.BasicInfo->extend->animationIndex = 300;
    model.BasicInfo->motor->leftMotor = 2;
    model.BasicInfo->motor->rtMotorSync = false;
    const auto written = BasicParser::ToDeviceModel(model);
    EXPECT_EQ(written->ExtendModule->Reservers, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 44}));
    EXPECT_EQ(written->ExtendModule->StickResolution, 1);
    EXPECT_EQ(written->MotorModule->LeftMotorValue, 50);
    // The left trigger has the forcing flag set and gives 1. The right one gives 0, because its
    // sync flag was cleared above and it was not forced.
    EXPECT_EQ(written->MotorModule->LeftTriggerMotorState, 1);
    EXPECT_EQ(written->MotorModule->RightTriggerMotorState, 0);
    EXPECT_TRUE(written->ShiftModule->ShiftEn);
    EXPECT_EQ(written->ShiftModule->ShiftValue, 1);
    EXPECT_EQ(written->ProfileName, "Race \xC3\x9C 2");
}

TEST(BasicParser, ShiftNeedsValueOneAndReservedBytesMustExist) {
    BasicProfileInfo image(Dravin::Testing::ProfileFixtures::cleanBasicImage());
    image.BasicModule->ShiftModule->ShiftValue = 2;
    EXPECT_FALSE(BasicParser::ToAppModel(image).extend->swapLS2DPad);

    image.BasicModule->ExtendModule->Reservers.clear();
    // Without reserved bytes there is no last one to take the animation index from.
    EXPECT_THROW(BasicParser::ToAppModel(image), InvalidOperationException);

    Page::ProfileModel model;
    EXPECT_THROW(BasicParser::ToDeviceModel(model), InvalidOperationException);
    model.BasicInfo = Page::BasicInfo{};
    model.BasicInfo->motor = Page::Motor{};
    model.BasicInfo->audio = Page::Audio{};
    // Motor and audio are filled in by now, so the missing extend part is what makes this write
    // throw.
    EXPECT_THROW(BasicParser::ToDeviceModel(model), InvalidOperationException);
}

TEST(DeadzoneParser, DisabledReadsAsTheDefaultAndEveryWriteIsEnabled) {
    // The stored 20, 80, 10 and 90 are ignored while the module is off, and 5, 100, 0 and 100 come
    // back.
    const auto read = DeadzoneParser::GetAppModel(deadModule(false, 20, 80, 10, 90));
    EXPECT_EQ(read.beginDeadzone, 5);
    EXPECT_EQ(read.endDeadzone, 100);
    EXPECT_EQ(read.beginAntiDeadzone, 0);
    EXPECT_EQ(read.endAntiDeadzone, 100);

    const auto enabled = DeadzoneParser::GetAppModel(deadModule(true, 20, 80, 10, 90));
    EXPECT_EQ(enabled.beginDeadzone, 20);
    EXPECT_EQ(enabled.endAntiDeadzone, 90);

    // Written back, those defaults become an enabled module, so one that was off does not return
    // to off. The bytes are the switch, begin, end, anti begin and anti end.
    const auto written = DeadzoneParser::GetDeviceModel(read);
    EXPECT_EQ(written->Serialize(), (Bytes{1, 5, 100, 0, 100}));
}

TEST(HairTriggerParser, StatusBits) {
    struct Case {
        std::int32_t status, start, end;
        bool enabled;
        std::int32_t mode, begin, finish;
    };
    // Bit 0x80 is the switch. While it is set, bit 0x02 selects mode 2, and without that bit the
    // mode is 1, also for 0x80 alone. With the switch off the mode bits and the range are ignored,
    // and mode 1 with 10 to 90 is returned.
    const std::vector<Case> reads{
        {0x83, 30, 60, true, 2, 30, 60}, {0x81, 30, 60, true, 1, 30, 60},  {0x82, 1, 2, true, 2, 1, 2},
        {0x80, 30, 60, true, 1, 30, 60}, {0x03, 30, 60, false, 1, 10, 90}, {0x00, 0, 0, false, 1, 10, 90},
    };
    for (const auto& c : reads) {
        QuickTriggerModule module;
        module.Status = c.status;
        module.StartValue = c.start;
        module.EndValue = c.end;
        const auto read = HairTriggerParser::GetAppModel(module);
        EXPECT_EQ(read.enabled, c.enabled) << c.status;
        EXPECT_EQ(read.mode, c.mode) << c.status;
        EXPECT_EQ(read.beginRange, c.begin) << c.status;
        EXPECT_EQ(read.endRange, c.finish) << c.status;
    }

    // Modes 1 and 2 are put into the low bits; mode 3 adds none and gives 0x80, which would read
    // back as mode 1. A disabled trigger writes status 0 but still its range, cut to low bytes:
    // 300 gives 44 and -1 gives 255.
    const std::vector<std::pair<Page::HairTrigger, Bytes>> writes{
        {{true, 1, 10, 90}, {0x81, 10, 90}},
        {{true, 2, 10, 90}, {0x82, 10, 90}},
        {{true, 3, 10, 90}, {0x80, 10, 90}},
        {{false, 2, 300, -1}, {0x00, 44, 255}},
    };
    for (const auto& [hairTrigger, bytes] : writes) {
        EXPECT_EQ(HairTriggerParser::GetDeviceModel(hairTrigger)->Serialize(), bytes) << hairTrigger.mode;
    }
}

TEST(LinearParser, ReadingScalesIntoTheDeadZoneRangeHalfToEven) {
    struct Case {
        DeadModule dead;
        std::int32_t original, target;
        std::int32_t x, y;
    };
    // A byte is scaled as begin + value / 255 * (end - begin), x with the dead zone and y with the
    // anti dead zone. In the first row 10 + 128 / 255 * 80 is 50.16 and 128 / 255 * 100 is 50.2,
    // both 50. In the third, 64 gives 0.502 and 191 gives 1.498, so both round to 1.
    const std::vector<Case> cases{
        {deadModule(true, 10, 90, 0, 100), 128, 128, 50, 50},
        {deadModule(true, 0, 100, 0, 100), 51, 153, 20, 60},
        {deadModule(true, 0, 2, 0, 2), 64, 191, 1, 1},
        // A disabled dead module still scales with its raw values.
        {deadModule(false, 50, 60, 50, 60), 0, 255, 50, 60},
    };
    for (const auto& c : cases) {
        const auto curve = LinearParser::GetAppModel(linearModule(true, c.original, c.target), c.dead);
        EXPECT_EQ(curve.type, 2);
        EXPECT_EQ(curve.curvature, 40);
        ASSERT_EQ(curve.points->size(), 3u);
        EXPECT_EQ((*curve.points)[0].x, c.x) << c.original;
        EXPECT_EQ((*curve.points)[0].y, c.y) << c.target;
    }
    // Exact halves (only fractional inputs reach them) go to the even neighbour.
    EXPECT_EQ(LinearParser::ParseLinearDataX(127.5, deadModule(true, 0, 2, 0, 0)), 1);
    EXPECT_EQ(LinearParser::ParseLinearDataX(63.75, deadModule(true, 0, 2, 0, 0)), 0);   // 0.5 -> 0
    EXPECT_EQ(LinearParser::ParseLinearDataX(191.25, deadModule(true, 0, 2, 0, 0)), 2);  // 1.5 -> 2
}

TEST(LinearParser, DisabledCurveReadsAsTheDiagonal) {
    const auto curve = LinearParser::GetAppModel(linearModule(false, 1, 2), deadModule(true, 10, 90, 0, 100));
    EXPECT_EQ(curve.type, 0);
    EXPECT_EQ(curve.curvature, 100);
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{{25, 25}, {50, 50}, {75, 75}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*curve.points)[i].x, expected[i].first);
        EXPECT_EQ((*curve.points)[i].y, expected[i].second);
    }
}

TEST(LinearParser, WritingScalesToTheFullByteRange) {
    const Page::Deadzone deadzone{10, 90, 0, 100};
    // Writing reverses the scale: (value - begin) / (end - begin) * 255. On x, 10 and 90 are the
    // ends of the dead zone and become 0 and 255. Three points are used; the fourth leaves no
    // trace, and the bytes before and after the three are the fixed corners 0, 0 and 255, 255.
    const auto module = LinearParser::GetDeviceModel(pageCurve(1, {{50, 50}, {10, 0}, {90, 100}, {0, 0}}), deadzone);
    // 40 / 80 * 255 = 127.5 and 50 / 100 * 255 = 127.5 both round to 128.
    EXPECT_EQ(module->Serialize(), (Bytes{1, 1, 30, 0, 0, 128, 128, 0, 0, 255, 255, 255, 255}));

    // Outside the range nothing is clamped: -1 and 256 are written as their low bytes.
    const auto outside = LinearParser::GetDeviceModel(pageCurve(1, {{5, -1}, {95, 101}, {50, 50}}), deadzone);
    // (5 - 10) / 80 * 255 is -15.94, and -1 / 100 * 255 is -2.55. Byte 5 holds OriginalData2,
    // where -16 appears as 256 - 16 = 240.
    EXPECT_EQ(outside->OriginalData2, -16);
    EXPECT_EQ(outside->TargetData2, -3);
    EXPECT_EQ(outside->Serialize()[5], 240);

    // Halves: 1/6 * 255 = 42.5, 3/6 * 255 = 127.5, 5/6 * 255 = 212.5.
    const auto ties = LinearParser::GetDeviceModel(pageCurve(1, {{1, 1}, {3, 3}, {5, 5}}), Page::Deadzone{0, 6, 0, 6});
    EXPECT_EQ(ties->OriginalData2, 42);
    EXPECT_EQ(ties->OriginalData3, 128);
    EXPECT_EQ(ties->OriginalData4, 212);
    EXPECT_EQ(ties->TargetData4, 212);

    const auto off = LinearParser::GetDeviceModel(pageCurve(255, {{50, 50}, {50, 50}, {50, 50}}), deadzone);
    EXPECT_FALSE(off->Enable);
    EXPECT_EQ(off->CurveType, 255);
}

TEST(LinearParser, AnEmptyDeadZoneRangeWritesZeroAndFewPointsFail) {
    // Begin equals end, so the scale divides by zero: 0 / 0 for the first point and 10 / 0 for the
    // second. Both must end as the 32-bit minimum, whose low byte is 0, at bytes 5 and 7.
    const Page::Deadzone empty{40, 40, 0, 100};
    const auto module = LinearParser::GetDeviceModel(pageCurve(1, {{40, 10}, {50, 20}, {30, 30}}), empty);
    EXPECT_EQ(module->OriginalData2, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(module->OriginalData3, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(module->Serialize()[5], 0);
    EXPECT_EQ(module->Serialize()[7], 0);

    EXPECT_THROW(LinearParser::GetDeviceModel(pageCurve(1, {{1, 1}, {2, 2}}), empty), IndexOutOfRangeException);
    EXPECT_THROW(LinearParser::GetDeviceModel(Page::Curve{1, 1, std::nullopt}, empty), InvalidOperationException);
}

TEST(MapKeyParser, NamesAndCodes) {
    struct Case {
        std::vector<std::string> names;
        bool enabled;
        std::int32_t c1, c2, c3;
    };
    // Names are compared with their case, so cro counts as unknown, while the text 21 resolves to
    // the code of CRO. There are three slots: a fourth name is dropped, and slots left over hold
    // 0. An empty list switches the map off.
    const std::vector<Case> cases{
        {{"CRO"}, true, code("CRO"), selfCode, selfCode},
        {{}, false, selfCode, selfCode, selfCode},
        {{"cro"}, true, ncCode, selfCode, selfCode},
        {{"", "21"}, true, ncCode, code("CRO"), selfCode},
        {{"L1", "R1", "KB_A", "KB_ESC"}, true, code("L1"), code("R1"), code("KB_A")},
        {{"LeftPedal"}, true, ncCode, selfCode, selfCode},
    };
    for (const auto& c : cases) {
        const auto profile = MapKeyParser::GetDeviceModel(Page::MapKeyProfile{0, c.names, false});
        EXPECT_TRUE(profile->KeyName.empty());
        EXPECT_EQ(profile->MapModule->MapEnable, c.enabled) << c.names.size();
        EXPECT_EQ(profile->MapModule->MapValue1, c.c1);
        EXPECT_EQ(profile->MapModule->MapValue2, c.c2);
        EXPECT_EQ(profile->MapModule->MapValue3, c.c3);
    }

    KeyProfile read;
    Dravin::Testing::ProfileFixtures::keyModules(read, 5, {"L1", "R1"}, true);
    // Moves the second name to the third slot and leaves a gap of 0, which reading must skip
    // without adding an empty name.
    read.MapModule->MapValue3 = read.MapModule->MapValue2;
    read.MapModule->MapValue2 = 0;
    const auto key = MapKeyParser::GetAppModel(read);
    EXPECT_EQ(key.mapKeys, (std::vector<std::string>{"L1", "R1"}));
    EXPECT_EQ(key.turbo, 5);
    EXPECT_TRUE(key.toggleOnPress);
    // The codes and the speed stay in the modules; with the switches off they must read as no keys
    // and turbo 0.
    read.MapModule->MapEnable = false;
    read.TurboModule->TurboEnable = false;
    EXPECT_TRUE(MapKeyParser::GetAppModel(read).mapKeys.empty());
    EXPECT_EQ(MapKeyParser::GetAppModel(read).turbo, 0);
}

TEST(MapKeyParser, Turbo) {
    // A speed above 0 switches turbo on. The number is stored as given even when turbo is off, so
    // -2 stays -2.
    const std::vector<std::pair<std::int32_t, bool>> cases{{0, false}, {5, true}, {-2, false}};
    for (const auto& [turbo, enabled] : cases) {
        const auto profile = MapKeyParser::GetDeviceModel(Page::MapKeyProfile{turbo, {}, true});
        EXPECT_EQ(profile->TurboModule->TurboEnable, enabled) << turbo;
        EXPECT_EQ(profile->TurboModule->TurboSpeed, turbo);
        EXPECT_TRUE(profile->ToggleModule->ToggleEnable);
    }
}

TEST(TriggerParser, MissingPartsFail) {
    Page::TriggerProfile trigger;
    trigger.key = Page::MapKeyProfile{};
    trigger.deadzone = Page::Deadzone{0, 100, 0, 100};
    trigger.hairTrigger = Page::HairTrigger{};
    EXPECT_THROW(TriggerParser::GetDeviceModel(trigger), InvalidOperationException);
    // The curve was the one part missing, so adding it makes the write succeed. The key is then
    // removed while the curve stays, which proves that it is required too.
    trigger.curve = pageCurve(1, {{25, 25}, {50, 50}, {75, 75}});
    const auto profile = TriggerParser::GetDeviceModel(trigger);
    EXPECT_EQ(profile->Serialize().size(), 28u);
    trigger.key.reset();
    EXPECT_THROW(TriggerParser::GetDeviceModel(trigger), InvalidOperationException);
}

TEST(AdvanceMapParser, DisabledMapTakesTheStickName) {
    StickMapModule module;
    module.MapIndex = 4;
    module.AxisRatio = 1;
    // Left, Right and Off are matched with their case; other names, such as left and Aim, give
    // Off.
    for (const auto& [name, output] :
         std::vector<std::pair<const char*, Page::MapOutputType>>{{"Left", Page::MapOutputType::Left},
                                                                  {"Right", Page::MapOutputType::Right},
                                                                  {"Off", Page::MapOutputType::Off},
                                                                  {"left", Page::MapOutputType::Off},
                                                                  {"Aim", Page::MapOutputType::Off}}) {
        const auto map = AdvanceMapParser::GetAppModel(module, name);
        EXPECT_EQ(map.outputType, output) << name;
        EXPECT_EQ(map.axisRatio, 50);
        EXPECT_EQ(map.mouseDpi, 50);
        EXPECT_EQ(map.wheelMapping->up, "");
    }

    // Written back it is enabled, and the empty wheel names become the code of NC.
    const auto written = AdvanceMapParser::GetDeviceModel(AdvanceMapParser::GetAppModel(module, "Left"));
    // The two 50s are the default axis ratio and mouse DPI, and the MapIndex 4 set at the start is
    // gone.
    EXPECT_EQ(written->Serialize(), (Bytes{1, 0, 0, 50, 50, 1, 0, 255, 255, 255, 255, 255}));
}

TEST(AdvanceMapParser, EnabledMapBothWays) {
    const auto module = Dravin::Testing::ProfileFixtures::stickMap<StickMapModule>(
        3, true, false, 2, 60, 40, {"KB_ESC", "CRO", "CIR", "SQU", "TRI"});
    const auto map = AdvanceMapParser::GetAppModel(*module, "Left");
    EXPECT_EQ(map.outputType, Page::MapOutputType::Wheel);
    EXPECT_TRUE(map.reverseHorizontal);
    EXPECT_FALSE(map.reverseVertical);
    EXPECT_EQ(map.cross, 2);
    EXPECT_EQ(map.wheelMapping->outline, "KB_ESC");
    EXPECT_EQ(map.wheelMapping->right, "TRI");
    EXPECT_EQ(AdvanceMapParser::GetDeviceModel(map)->Serialize(), module->Serialize());

    Page::AdvanceMap noWheel = map;
    noWheel.wheelMapping.reset();
    EXPECT_THROW(AdvanceMapParser::GetDeviceModel(noWheel), InvalidOperationException);
}

TEST(AdvanceMotionMapParser, YawIsFlipZ) {
    auto module = Dravin::Testing::ProfileFixtures::stickMap<MotionMapModule>(4, false, false, 0, 30, 80,
                                                                              {"NC", "NC", "NC", "NC", "NC"});
    module->FlipZ = true;
    auto map = AdvanceMotionMapParser::GetAppModel(*module, "Off");
    EXPECT_TRUE(map.reverseHorizontal_Yaw);
    EXPECT_EQ(AdvanceMotionMapParser::GetDeviceModel(map)->Serialize(), module->Serialize());

    // FlipZ is still true, yet a disabled map must report it as false.
    module->MapEnable = false;
    map = AdvanceMotionMapParser::GetAppModel(*module, "Off");
    EXPECT_FALSE(map.reverseHorizontal_Yaw);
    EXPECT_EQ(map.outputType, Page::MapOutputType::Off);
}

TEST(MotionParser, ActivateAxisAndOrientation) {
    BasicProfileInfo image(Dravin::Testing::ProfileFixtures::cleanBasicImage());
    SensorModule& sensor = *image.Aim;
    struct Case {
        std::int32_t axis, orientation, writtenAxis;
    };
    // Stored axes 0 and 2 both read as 0, which is written as 2; 3 and 7 both read as 2, which is
    // written as 3. Stored 4 reads as 4 but is written as 0. So 0, 4 and 7 do not survive the
    // round trip.
    for (const auto& c : std::vector<Case>{{0, 0, 2}, {1, 1, 1}, {2, 0, 2}, {3, 2, 3}, {4, 4, 0}, {7, 2, 3}}) {
        sensor.ActivateAxis = c.axis;
        const auto motion = MotionParser::GetAppModel(sensor);
        EXPECT_EQ(motion.orientation, c.orientation) << c.axis;
        EXPECT_EQ(MotionParser::GetDeviceModel(motion)->ActivateAxis, c.writtenAxis) << c.axis;
    }
}

TEST(MotionParser, SensorBothWays) {
    BasicProfileInfo image(Dravin::Testing::ProfileFixtures::cleanBasicImage());
    const auto motion = MotionParser::GetAppModel(*image.Aim);
    EXPECT_EQ(motion.triggerKey, "L2");
    EXPECT_EQ(motion.activateBehavior, 2);
    EXPECT_EQ(motion.outputTriggerRange, 0);
    EXPECT_EQ(motion.advanceMap->outputType, Page::MapOutputType::Mouse);
    EXPECT_EQ(MotionParser::GetDeviceModel(motion)->Serialize(), image.Aim->Serialize());

    Page::MotionProfile unknownKey = motion;
    // An unknown key name does not throw but is written as 255, so the exception further down
    // comes from the missing map alone.
    unknownKey.triggerKey = "Nothing";
    EXPECT_EQ(MotionParser::GetDeviceModel(unknownKey)->ActivateKey, ncCode);
    unknownKey.advanceMap.reset();
    EXPECT_THROW(MotionParser::GetDeviceModel(unknownKey), InvalidOperationException);
}

TEST(StickParser, StickBothWays) {
    BasicProfileInfo image(Dravin::Testing::ProfileFixtures::cleanBasicImage());
    const auto stick = StickParser::GetAppModel(*image.Left, "Left");
    EXPECT_TRUE(stick.rawEnabled);
    EXPECT_EQ(stick.deadzone->beginDeadzone, 5);
    EXPECT_EQ(stick.curve->type, 3);
    EXPECT_EQ((*stick.curve->points)[1].x, 55);
    EXPECT_EQ(stick.advanceMap->outputType, Page::MapOutputType::Left);
    const auto written = StickParser::GetDeviceModel(stick);
    // The raw flag is the opposite of Enable: raw mode on is written as Enable off.
    EXPECT_FALSE(written->Enable);
    // Equal bytes need values that survive scaling and rounding both ways. With a range of 0 to
    // 100, a byte of 64 reads as 25 and writes as 64 again, but a byte of 1 reads as 0 and writes
    // as 0.
    EXPECT_EQ(written->Serialize(), image.Left->Serialize());
}
