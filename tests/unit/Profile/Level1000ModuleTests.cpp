/*
 * Tests the modules without an image around them: how bytes become fields, how fields are written
 * back, and which types the templates share. The compile-time checks come first and stop the build
 * when a shared type splits in two. The tests then parse or fill a module, serialize it and
 * compare the bytes. Whole blocks come last, to show that they hold the wider modules.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/BirchPro/Models/Modules.h"
#include "Core/Profile/Templates/CedarPro/Models/Modules.h"
#include "Core/Profile/Templates/Level1000/Models/Blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// Named apart, as the tests of one folder are compiled together.
namespace Dravin::Testing::Level1000ModuleTests {

namespace CedarPro = ::Dravin::Profile::Templates::CedarPro;
namespace BirchPro = ::Dravin::Profile::Templates::BirchPro;
namespace Spruce = ::Dravin::Profile::Templates::Spruce;
namespace Level1000 = ::Dravin::Profile::Templates::Level1000;
using ::Dravin::Architecture::Basic::OverflowException;
using DeadModule = Level1000::Models::SubModules::DeadModule;
using MotionMapModule = Level1000::Models::SubModules::MotionMapModule;
using Bytes = std::vector<std::uint8_t>;

// CedarPro and BirchPro share one module set under their own names.
namespace CedarProSub = CedarPro::Models::SubModules;
namespace BirchProSub = BirchPro::Models::SubModules;
// One type under two names, so a change to it reaches both templates.
static_assert(std::is_same_v<CedarProSub::DeadModule, BirchProSub::DeadModuleLevel1000>);
static_assert(std::is_same_v<CedarProSub::MotionMapModule, BirchProSub::MotionMapModule>);
static_assert(std::is_same_v<CedarPro::Models::TriggerKeyProfile, BirchPro::Models::TriggerKeyProfile>);
static_assert(std::is_same_v<CedarPro::Models::StickKeyProfile, BirchPro::Models::StickKeyProfile>);
static_assert(std::is_same_v<CedarPro::Models::SensorModule, BirchPro::Models::SensorModule>);
static_assert(std::is_same_v<CedarPro::Models::KeyProfile, Spruce::Models::KeyProfile>);
// The three settings modules keep their own layouts.
static_assert(!std::is_same_v<CedarProSub::ExtendModule, BirchProSub::ExtendModule>);
// BasicModule carries the settings module and so differs between the templates too.
static_assert(!std::is_same_v<CedarPro::Models::BasicModule, BirchPro::Models::BasicModule>);

TEST(Level1000DeadModule, ValuesAreSixteenBitsHighByteFirst) {
    // A flag and four pairs make nine bytes, in the order front, back, anti-front, anti-back.
    // 0x0032 is 50 and 0x03E8 is 1000.
    const Bytes stored{0x01, 0x00, 0x32, 0x03, 0xE8, 0x00, 0x00, 0x03, 0xE8};
    DeadModule module(stored);
    EXPECT_TRUE(module.DeadEnable);
    EXPECT_EQ(module.FrontDead, 50);
    EXPECT_EQ(module.BackDead, 1000);
    EXPECT_EQ(module.AntiFrontDead, 0);
    EXPECT_EQ(module.AntiBackDead, 1000);
    EXPECT_EQ(module.Serialize(), stored);

    // A flag of 2 reads false. The top bit is no sign: 0xFFFF is 65535 and 0x8001 is 32769.
    DeadModule highest(Bytes{0x02, 0xFF, 0xFF, 0x12, 0x34, 0x80, 0x01, 0x00, 0xFF});
    EXPECT_FALSE(highest.DeadEnable);
    EXPECT_EQ(highest.FrontDead, 65535);
    EXPECT_EQ(highest.BackDead, 0x1234);
    EXPECT_EQ(highest.AntiFrontDead, 0x8001);
    EXPECT_EQ(highest.AntiBackDead, 255);
}

TEST(Level1000DeadModule, WritingKeepsTheLowSixteenBitsWithoutFailing) {
    struct Case {
        std::int32_t value;
        Bytes written;
    };
    // 70000 is 65536 + 4464, and 4464 is 0x1170. 65536 leaves only zeros, and -1 has all sixteen
    // bits set.
    const std::vector<Case> cases{
        {1000, {0x03, 0xE8}},  {70000, {0x11, 0x70}}, {-1, {0xFF, 0xFF}},
        {65535, {0xFF, 0xFF}}, {65536, {0x00, 0x00}}, {256, {0x01, 0x00}},
    };
    for (const auto& c : cases) {
        DeadModule module;
        module.FrontDead = c.value;
        // The fixed values 1 and 2 stand between the tested ones to show that a cut-off high part
        // does not spill into a neighbour.
        module.BackDead = 1;
        module.AntiFrontDead = c.value;
        module.AntiBackDead = 2;
        const Bytes expected{0, c.written[0], c.written[1], 0, 1, c.written[0], c.written[1], 0, 2};
        EXPECT_EQ(module.Serialize(), expected) << c.value;
    }
}

TEST(Level1000MotionMapModule, TheBasesThirteenBytesThenStickSensitivity) {
    // From the fifth byte on, a value is its index plus one, so a field read from the wrong place
    // shows a wrong number.
    const Bytes stored{1, 0, 1, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    MotionMapModule module(stored);
    EXPECT_TRUE(module.MapEnable);
    EXPECT_FALSE(module.FlipX);
    EXPECT_TRUE(module.FlipY);
    EXPECT_TRUE(module.FlipZ);
    EXPECT_EQ(module.AxisRatio, 5);
    EXPECT_EQ(module.MapDeadValue, 13);
    EXPECT_EQ(module.StickSensitivity, 14);
    EXPECT_EQ(module.Serialize(), stored);

    // Unlike the dead-zone values, this byte is refused when it does not fit, and the message
    // carries the name, the value and the range.
    for (const std::int32_t value : {256, 300, -1}) {
        MotionMapModule overflowing(stored);
        overflowing.StickSensitivity = value;
        try {
            overflowing.Serialize();
            ADD_FAILURE() << value << " was written";
        } catch (const OverflowException& error) {
            EXPECT_EQ(std::string(error.what()),
                      "StickSensitivity is " + std::to_string(value) + ", which does not fit the field's range 0..255");
        }
    }
}

TEST(Level1000Blocks, TheBlocksHoldTheWiderModules) {
    Bytes stick(36, 0);
    // Two leading bytes and nine of dead zone put the curve at byte 11; its thirteen bytes put the
    // map at 24. With a narrower dead zone both flags would be looked for too early.
    stick[2] = 1;
    stick[3] = 0x03;
    stick[4] = 0xE8;
    stick[11] = 1;
    stick[24] = 1;
    const Level1000::Models::StickKeyProfile parsed("Left", stick);
    EXPECT_EQ(parsed.DeadModule->BackDead, 0);
    EXPECT_EQ(parsed.DeadModule->FrontDead, 1000);
    EXPECT_TRUE(parsed.LinearModule->Enable);
    EXPECT_TRUE(parsed.StickMapModule->MapEnable);

    Bytes sensor(39, 0);
    sensor[38] = 77;
    const Level1000::Models::SensorModule motion(sensor);
    // The pointer cast gives null for the base type, so the assertion stops the test before map is
    // used.
    const auto* map = dynamic_cast<const MotionMapModule*>(motion.StickMapModule.get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->StickSensitivity, 77);
}

}  // namespace Dravin::Testing::Level1000ModuleTests
