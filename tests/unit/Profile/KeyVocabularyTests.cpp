/*
 * Pins down the button vocabulary: the names of GamepadButtons values, the parser that reads them
 * back, and the table between buttons and KeyIndexes codes. GetKeyIndex goes from a button or its
 * text to a code, and GetButtonKey goes from a code to a button. Unknown input is handled
 * differently on the two levels: parsing gives no value, while the table lookups fall back to NC.
 */
#include "Core/Profile/Templates/BirchPro/Configration/MappingConfig.h"
#include "Core/Profile/Templates/CedarPro/Configration/MappingConfig.h"
#include "Core/Profile/Templates/GamepadButtons.h"
#include "Core/Profile/Templates/Spruce/Configration/MappingConfig.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <vector>

using namespace Dravin::Profile::Templates;
using Spruce::Configration::KeyIndexes;
using Spruce::Configration::MappingConfig;

// The templates' copies of the tables are the base template's.
static_assert(std::is_same_v<CedarPro::Configration::MappingConfig, MappingConfig>);
// is_same_v holds just for the very same type, so a separate class with an equal table would fail.
// The tests below therefore cover all three templates.
static_assert(std::is_same_v<BirchPro::Configration::MappingConfig, MappingConfig>);

TEST(GamepadButtons, NamesRunFromZeroToOneHundredSeventyOne) {
    const std::vector<std::pair<std::int32_t, const char*>> anchors{
        {0, "Self"},
        {13, "DPad"},
        {27, "Sel"},
        {40, "NC"},
        {48, "KB_ESC"},
        {90, "KB_A"},
        {120, "KB_NUM_INSERT"},
        {147, "KB_NUM_PLAY"},
        {151, "KB_NUM_MUTE"},
        {155, "MS_LEFT_CLICK"},
        {161, "MS_WHEEL_DOWN"},
        {162, "C1"},
        {171, "C10"},
    };
    for (const auto& [value, name] : anchors) EXPECT_EQ(ToString(static_cast<GamepadButtons>(value)), name);
    // Values past either end have no name and come out as decimal text.
    EXPECT_EQ(ToString(static_cast<GamepadButtons>(172)), "172");
    EXPECT_EQ(ToString(static_cast<GamepadButtons>(-1)), "-1");

    std::set<std::string> names;
    for (std::int32_t value = 0; value < 172; ++value) {
        const auto button = static_cast<GamepadButtons>(value);
        names.insert(ToString(button));
        EXPECT_EQ(ParseGamepadButtons(ToString(button)), button) << value;
    }
    // The set drops duplicates, so 172 entries show that no two values share a name.
    EXPECT_EQ(names.size(), 172u);
}

TEST(GamepadButtons, ParsingTakesExactNamesAndDecimalNumbers) {
    EXPECT_EQ(ParseGamepadButtons("Sel"), GamepadButtons::Sel);
    EXPECT_EQ(ParseGamepadButtons("27"), GamepadButtons::Sel);
    // A number needn't belong to a named button, so a parsed value may lie outside 0..171.
    EXPECT_EQ(ParseGamepadButtons("500"), static_cast<GamepadButtons>(500));
    EXPECT_EQ(ParseGamepadButtons("-3"), static_cast<GamepadButtons>(-3));
    // Matching is case-sensitive and trims nothing; a plus sign, trailing characters, a list of
    // names and a number too large for 32 bits are refused as well.
    for (const char* other : {"sel", "", " Sel", "Sel ", "+27", "27x", "99999999999", "KB_A,KB_S"}) {
        EXPECT_EQ(ParseGamepadButtons(other), std::nullopt) << other;
    }
}

TEST(MappingConfig, EveryEntryConvertsBothWays) {
    // Fewer than the 172 names: buttons such as DPad and TouchPad have no entry and get NC's code,
    // 255.
    EXPECT_EQ(MappingConfig::Config.size(), 157u);
    std::set<KeyIndexes> codes;
    for (const auto& [button, code] : MappingConfig::Config) {
        codes.insert(code);
        EXPECT_EQ(MappingConfig::GetKeyIndex(button), code) << ToString(button);
        // Self converts one way only: its code is 0, and GetButtonKey turns 0 into NC.
        if (button != GamepadButtons::Self) {
            EXPECT_EQ(MappingConfig::GetButtonKey(code), button) << ToString(button);
        }
    }
    EXPECT_EQ(codes.size(), 157u) << "no two names share a code";
}

TEST(MappingConfig, KeyboardKeysAreTheirPageValuePlusTwo) {
    // KB_ESC at 48 gives 50, and KB_A at 90 gives 92. The loop ends at 150 because the rule does:
    // KB_NUM_MUTE is 151 but its code is 155, so it is checked by name below.
    for (std::int32_t page = 48; page <= 150; ++page) {
        EXPECT_EQ(static_cast<std::int32_t>(MappingConfig::GetKeyIndex(static_cast<GamepadButtons>(page))), page + 2)
            << ToString(static_cast<GamepadButtons>(page));
    }
    EXPECT_EQ(MappingConfig::GetKeyIndex(GamepadButtons::KB_NUM_MUTE), KeyIndexes::PROFILE_KEYBOARD_INDEX_VOL_MUTE);
    EXPECT_EQ(MappingConfig::GetKeyIndex(GamepadButtons::KB_NUM_VOL_UP), KeyIndexes::PROFILE_KEYBOARD_INDEX_VOL_UP);
}

TEST(MappingConfig, CodesOfNotableKeys) {
    // Codes don't always follow the order of the names: MS_BUTTON5 has 203 and MS_BUTTON4 has 204.
    const std::vector<std::pair<GamepadButtons, std::int32_t>> codes{
        {GamepadButtons::KB_A, 92},        {GamepadButtons::MS_BUTTON4, 204},
        {GamepadButtons::MS_BUTTON5, 203}, {GamepadButtons::FL2, 31},
        {GamepadButtons::C10, 44},         {GamepadButtons::Shift, 231},
        {GamepadButtons::NC, 255},         {GamepadButtons::Self, 0},
        {GamepadButtons::DPad, 255},       {GamepadButtons::KB_NUM_MIC_MUTE, 255},
        {GamepadButtons::TouchPad, 255},   {static_cast<GamepadButtons>(900), 255},
    };
    for (const auto& [button, code] : codes) {
        EXPECT_EQ(static_cast<std::int32_t>(MappingConfig::GetKeyIndex(button)), code) << ToString(button);
    }
}

TEST(MappingConfig, ButtonsOfCodes) {
    // Codes with no button, such as 29 and 33, and values beyond a byte, such as -1 and 256, give
    // NC rather than an error.
    const std::vector<std::pair<std::int32_t, GamepadButtons>> buttons{
        {255, GamepadButtons::NC}, {29, GamepadButtons::NC},           {0, GamepadButtons::NC},
        {33, GamepadButtons::NC},  {203, GamepadButtons::MS_BUTTON5},  {200, GamepadButtons::MS_LEFT_CLICK},
        {19, GamepadButtons::L2},  {155, GamepadButtons::KB_NUM_MUTE}, {-1, GamepadButtons::NC},
        {256, GamepadButtons::NC},
    };
    for (const auto& [code, button] : buttons) {
        EXPECT_EQ(MappingConfig::GetButtonKey(static_cast<KeyIndexes>(code)), button) << code;
    }
    EXPECT_EQ(MappingConfig::GetButtonKeyStr(static_cast<KeyIndexes>(19)), "L2");
    EXPECT_EQ(MappingConfig::GetButtonKeyStr(KeyIndexes::PROFILE_INDEX_SELF), "NC");
}

TEST(MappingConfig, TextLookupIsExactOrDecimal) {
    EXPECT_EQ(MappingConfig::GetKeyIndex("Sel"), KeyIndexes::PROFILE_INDEX_SEL);
    // Text that doesn't parse gives the same code as the button NC, so the result alone doesn't
    // tell the two apart.
    EXPECT_EQ(MappingConfig::GetKeyIndex("sel"), KeyIndexes::PROFILE_INDEX_NC);
    EXPECT_EQ(MappingConfig::GetKeyIndex("27"), KeyIndexes::PROFILE_INDEX_SEL);
    EXPECT_EQ(MappingConfig::GetKeyIndex("nonsense"), KeyIndexes::PROFILE_INDEX_NC);
}
