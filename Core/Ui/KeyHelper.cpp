/*
 * Attaches key-down handlers to a control. The Prevent methods differ only in the test they give
 * to preventWhere, which marks a matching event as handled; SupportRightThumbstick moves the focus
 * itself instead. Each call adds one more handler, and nothing here removes one.
 */
#include "Core/Ui/KeyHelper.h"

#include "Platform/Input/KeyEventArgs.h"
#include "Platform/Xaml/FocusManager.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace Dravin::Ui {

using Platform::Input::KeyEventArgs;
using Platform::Xaml::FocusNavigationDirection;

namespace {

// The test moves into the handler, which outlives this call, so it must own whatever it needs;
// PreventKeys therefore hands over its key list by value.
void preventWhere(Platform::Xaml::Control& control, std::function<bool(KeyHelper::VirtualKey)> matches) {
    control.KeyDown.Add([matches = std::move(matches)](KeyEventArgs& e) {
        if (matches(e.VirtualKey)) e.Handled = true;
    });
}

std::optional<FocusNavigationDirection> rightThumbstickDirection(KeyHelper::VirtualKey key) {
    switch (key) {
    case KeyHelper::VirtualKey::GamepadRightThumbstickLeft:
        return FocusNavigationDirection::Left;
    case KeyHelper::VirtualKey::GamepadRightThumbstickUp:
        return FocusNavigationDirection::Up;
    case KeyHelper::VirtualKey::GamepadRightThumbstickRight:
        return FocusNavigationDirection::Right;
    case KeyHelper::VirtualKey::GamepadRightThumbstickDown:
        return FocusNavigationDirection::Down;
    default:
        // No direction tells SupportRightThumbstick to leave the event alone.
        return std::nullopt;
    }
}

}  // namespace

void KeyHelper::PreventKeys(Platform::Xaml::Control& control, std::vector<VirtualKey> keys) {
    preventWhere(control, [keys = std::move(keys)](VirtualKey key) { return std::ranges::count(keys, key) > 0; });
}

void KeyHelper::PreventGamepadKeys(Platform::Xaml::Control& control) { preventWhere(control, &IsAGamepadKey); }

// DirectionKeys includes the right thumbstick, so these handlers also mark the keys that
// SupportRightThumbstick reacts to.
void KeyHelper::PreventDirectionKeys(Platform::Xaml::Control& control) { preventWhere(control, &IsADirectionKey); }

void KeyHelper::PreventAllKeys(Platform::Xaml::Control& control) {
    preventWhere(control, [](VirtualKey) { return true; });
}

void KeyHelper::PreventThumbstick(Platform::Xaml::Control& control) {
    preventWhere(control, [](VirtualKey key) { return std::ranges::count(PreventKeyList, key) > 0; });
}

void KeyHelper::SupportRightThumbstick(Platform::Xaml::Control& control) {
    control.KeyDown.Add([](KeyEventArgs& e) {
        const auto direction = rightThumbstickDirection(e.VirtualKey);
        // Handled is set only when the focus really moved; with no element to go to, the event
        // passes on unmarked.
        if (direction && Platform::Xaml::FocusManager::TryMoveFocus(*direction)) e.Handled = true;
    });
}

bool KeyHelper::IsAGamepadKey(VirtualKey key) { return Platform::Input::ToString(key).starts_with("Gamepad"); }

bool KeyHelper::IsADirectionKey(VirtualKey key) { return std::ranges::count(DirectionKeys, key) > 0; }

}  // namespace Dravin::Ui
