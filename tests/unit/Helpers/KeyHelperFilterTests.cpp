/*
 * Attaches each KeyHelper filter to a control, raises KeyDown for sample keys and reads back
 * whether the event was marked handled. Every case names keys the filter must catch and, where it
 * lets some through, near misses it must leave alone.
 */
#include "Core/Ui/KeyHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Dravin::Ui {
namespace {

using Platform::Input::KeyEventArgs;
using Platform::Input::VirtualKey;

TEST(KeyHelper, EachFilterMarksItsKeysHandled) {
    struct Case {
        std::string filter;
        std::function<void(Platform::Xaml::Control&)> attach;
        std::vector<VirtualKey> handled;
        std::vector<VirtualKey> passed;
    };
    // The passed keys mark the borders of each filter: the thumbstick filter catches the left
    // stick but not the right, and the direction filter leaves the stick's button and the keyboard
    // arrow Up. The value 300 is above the Windows virtual-key codes, and only the filter for all
    // keys catches it.
    const std::vector<Case> cases{
        {"PreventKeys",
         [](auto& control) { KeyHelper::PreventKeys(control, {VirtualKey::Enter}); },
         {VirtualKey::Enter},
         {VirtualKey::Space, VirtualKey::GamepadA}},
        {"PreventGamepadKeys",
         &KeyHelper::PreventGamepadKeys,
         {VirtualKey::GamepadA, VirtualKey::GamepadView, VirtualKey::GamepadRightThumbstickLeft},
         {VirtualKey::Left, VirtualKey::A, static_cast<VirtualKey>(300)}},
        {"PreventDirectionKeys",
         &KeyHelper::PreventDirectionKeys,
         {VirtualKey::GamepadRightThumbstickUp, VirtualKey::GamepadDPadLeft, VirtualKey::GamepadLeftThumbstickDown},
         {VirtualKey::GamepadA, VirtualKey::GamepadLeftThumbstickButton, VirtualKey::Up}},
        {"PreventThumbstick",
         &KeyHelper::PreventThumbstick,
         {VirtualKey::GamepadLeftThumbstickLeft, VirtualKey::GamepadLeftThumbstickDown},
         {VirtualKey::GamepadRightThumbstickDown, VirtualKey::GamepadDPadDown}},
        {"PreventAllKeys", &KeyHelper::PreventAllKeys, {VirtualKey::Enter, static_cast<VirtualKey>(300)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        // A new control for each case keeps the filters from adding up.
        Platform::Xaml::Control control;
        c.attach(control);
        // Each press has its own arguments, so Handled can't linger from an earlier key.
        const auto press = [&control](VirtualKey key) {
            KeyEventArgs e;
            e.VirtualKey = key;
            control.KeyDown.Raise(e);
            return e.Handled;
        };
        for (const auto key : c.handled) EXPECT_TRUE(press(key)) << Platform::Input::ToString(key);
        for (const auto key : c.passed) EXPECT_FALSE(press(key)) << Platform::Input::ToString(key);
    }
}

}  // namespace
}  // namespace Dravin::Ui
