/*
 * Turns a virtual-key code into text with a single switch over the named members. A code that
 * matches no case falls out of the switch and is written as its decimal number, so every value of
 * the enum's underlying type gives some text and none throws.
 */
#include "Platform/Input/VirtualKey.h"

namespace Dravin::Platform::Input {

std::string ToString(VirtualKey key) {
    // There is no default branch: an unnamed code has to leave the switch to reach the number
    // below, and a compiler can then warn when a new member has no case.
    switch (key) {
    // Code 0 has a name too, so it gives "None" and not "0".
    case VirtualKey::None:
        return "None";
    case VirtualKey::Back:
        return "Back";
    case VirtualKey::Tab:
        return "Tab";
    case VirtualKey::Enter:
        return "Enter";
    case VirtualKey::Escape:
        return "Escape";
    case VirtualKey::Space:
        return "Space";
    case VirtualKey::Left:
        return "Left";
    case VirtualKey::Up:
        return "Up";
    case VirtualKey::Right:
        return "Right";
    case VirtualKey::Down:
        return "Down";
    // The keyboard letter, code 65; the gamepad button GamepadA is a separate code, 195.
    case VirtualKey::A:
        return "A";
    case VirtualKey::GamepadA:
        return "GamepadA";
    case VirtualKey::GamepadB:
        return "GamepadB";
    case VirtualKey::GamepadX:
        return "GamepadX";
    case VirtualKey::GamepadY:
        return "GamepadY";
    case VirtualKey::GamepadRightShoulder:
        return "GamepadRightShoulder";
    case VirtualKey::GamepadLeftShoulder:
        return "GamepadLeftShoulder";
    case VirtualKey::GamepadLeftTrigger:
        return "GamepadLeftTrigger";
    case VirtualKey::GamepadRightTrigger:
        return "GamepadRightTrigger";
    case VirtualKey::GamepadDPadUp:
        return "GamepadDPadUp";
    case VirtualKey::GamepadDPadDown:
        return "GamepadDPadDown";
    case VirtualKey::GamepadDPadLeft:
        return "GamepadDPadLeft";
    case VirtualKey::GamepadDPadRight:
        return "GamepadDPadRight";
    case VirtualKey::GamepadMenu:
        return "GamepadMenu";
    case VirtualKey::GamepadView:
        return "GamepadView";
    // A thumbstick has one code for its button, here 209, and four more for its directions, 211 to
    // 214.
    case VirtualKey::GamepadLeftThumbstickButton:
        return "GamepadLeftThumbstickButton";
    case VirtualKey::GamepadRightThumbstickButton:
        return "GamepadRightThumbstickButton";
    case VirtualKey::GamepadLeftThumbstickUp:
        return "GamepadLeftThumbstickUp";
    case VirtualKey::GamepadLeftThumbstickDown:
        return "GamepadLeftThumbstickDown";
    case VirtualKey::GamepadLeftThumbstickRight:
        return "GamepadLeftThumbstickRight";
    case VirtualKey::GamepadLeftThumbstickLeft:
        return "GamepadLeftThumbstickLeft";
    case VirtualKey::GamepadRightThumbstickUp:
        return "GamepadRightThumbstickUp";
    case VirtualKey::GamepadRightThumbstickDown:
        return "GamepadRightThumbstickDown";
    case VirtualKey::GamepadRightThumbstickRight:
        return "GamepadRightThumbstickRight";
    case VirtualKey::GamepadRightThumbstickLeft:
        return "GamepadRightThumbstickLeft";
    }
    // A scoped enum does not convert to a number by itself, so std::to_string needs the cast; code
    // 66, for one, gives "66".
    return std::to_string(static_cast<std::int32_t>(key));
}

}  // namespace Dravin::Platform::Input
