#pragma once

#include "Platform/Input/VirtualKey.h"
#include "Platform/Xaml/Control.h"

#include <array>
#include <vector>

namespace Dravin::Ui {

// Key filters for native controls: each marks the matching key-down events as handled,
// so that the platform does not move the focus with them.
class KeyHelper {
public:
    using VirtualKey = Platform::Input::VirtualKey;

    // The left thumbstick: left, up, right, down.
    static constexpr std::array<VirtualKey, 4> PreventKeyList{
        VirtualKey::GamepadLeftThumbstickLeft, VirtualKey::GamepadLeftThumbstickUp,
        VirtualKey::GamepadLeftThumbstickRight, VirtualKey::GamepadLeftThumbstickDown};
    // Both thumbsticks and the direction pad, each left, up, right, down.
    static constexpr std::array<VirtualKey, 12> DirectionKeys{VirtualKey::GamepadLeftThumbstickLeft,
                                                              VirtualKey::GamepadLeftThumbstickUp,
                                                              VirtualKey::GamepadLeftThumbstickRight,
                                                              VirtualKey::GamepadLeftThumbstickDown,
                                                              VirtualKey::GamepadRightThumbstickLeft,
                                                              VirtualKey::GamepadRightThumbstickUp,
                                                              VirtualKey::GamepadRightThumbstickRight,
                                                              VirtualKey::GamepadRightThumbstickDown,
                                                              VirtualKey::GamepadDPadLeft,
                                                              VirtualKey::GamepadDPadUp,
                                                              VirtualKey::GamepadDPadRight,
                                                              VirtualKey::GamepadDPadDown};

    static void PreventKeys(Platform::Xaml::Control& control, std::vector<VirtualKey> keys);
    static void PreventGamepadKeys(Platform::Xaml::Control& control);
    static void PreventDirectionKeys(Platform::Xaml::Control& control);
    static void PreventAllKeys(Platform::Xaml::Control& control);
    // PreventKeyList; a page is a control too.
    static void PreventThumbstick(Platform::Xaml::Control& control);
    // The right thumbstick moves the focus to the next element in its direction.
    static void SupportRightThumbstick(Platform::Xaml::Control& control);

    // The key's name starts with "Gamepad".
    static bool IsAGamepadKey(VirtualKey key);
    static bool IsADirectionKey(VirtualKey key);
};

}  // namespace Dravin::Ui
