/*
 * Checks with two tables how a gamepad key moves a slider: first the signed step read from the
 * key, then that step applied to a value within a range, along with the event's Handled flag.
 */
#include "Core/Ui/SliderHelper.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace Dravin::Ui {
namespace {

using Platform::Input::KeyEventArgs;
using Platform::Input::VirtualKey;

TEST(SliderHelper, GetOffsetReadsTheKeysNameWithTheLaterWordWinning) {
    struct Case {
        VirtualKey key;
        int offset;
    };
    const std::vector<Case> cases{
        {VirtualKey::GamepadLeftThumbstickUp, 10},
        {VirtualKey::GamepadRightThumbstickDown, -10},
        {VirtualKey::GamepadLeftThumbstickLeft, -1},
        {VirtualKey::GamepadDPadRight, 1},
        // "Right" is looked for after "Left".
        {VirtualKey::GamepadRightThumbstickLeft, 1},
        {VirtualKey::GamepadA, 0},
        {static_cast<VirtualKey>(300), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SliderHelper::GetOffset(c.key), c.offset) << Platform::Input::ToString(c.key);
    }
}

// The stepped value is held to the range: 5 less 10 gives 0, and 100 plus 1 stays 100. A value
// that starts outside, such as 100.5 or -1, is not pulled in but gives no result. The right
// thumbstick gives none either.
TEST(SliderHelper, DirectionKeyDealStepsInsideTheRangeOnlyForItsKeys) {
    struct Case {
        VirtualKey key;
        double value;
        std::optional<double> result;
    };
    // Range 0 to 100.
    const std::vector<Case> cases{
        {VirtualKey::GamepadDPadUp, 50, 60},
        {VirtualKey::GamepadLeftThumbstickLeft, 50, 49},
        {VirtualKey::GamepadDPadDown, 5, 0},
        {VirtualKey::GamepadLeftThumbstickRight, 100, 100},
        {VirtualKey::GamepadDPadUp, 100.5, std::nullopt},
        {VirtualKey::GamepadDPadDown, -1, std::nullopt},
        {VirtualKey::GamepadRightThumbstickUp, 50, std::nullopt},
        {VirtualKey::GamepadA, 50, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << Platform::Input::ToString(c.key) << " at " << c.value);
        KeyEventArgs e;
        e.VirtualKey = c.key;
        EXPECT_EQ(SliderHelper::DirectionKeyDeal(e, c.value, 0, 100), c.result);
        // Handled follows the presence of a result, not a change of value: at 100 a step right is
        // handled although the value stays the same.
        EXPECT_EQ(e.Handled, c.result.has_value());
    }
}

}  // namespace
}  // namespace Dravin::Ui
