#pragma once

#include "Platform/Input/KeyEventArgs.h"
#include "Platform/Input/VirtualKey.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Dravin::Ui {

// Steps a native slider with the direction pad and the left thumbstick.
class SliderHelper {
public:
    using VirtualKey = Platform::Input::VirtualKey;

    static constexpr std::array<VirtualKey, 8> DirectKeys{
        VirtualKey::GamepadDPadDown,           VirtualKey::GamepadDPadUp,
        VirtualKey::GamepadDPadLeft,           VirtualKey::GamepadDPadRight,
        VirtualKey::GamepadLeftThumbstickUp,   VirtualKey::GamepadLeftThumbstickDown,
        VirtualKey::GamepadLeftThumbstickLeft, VirtualKey::GamepadLeftThumbstickRight};

    static bool IsDirectionKey(VirtualKey key);

    // From the key's name: -1 for "Left", 1 for "Right", 10 for "Up", -10 for "Down", each
    // later word winning over an earlier one ("GamepadLeftThumbstickUp" gives 10); else 0.
    static std::int32_t GetOffset(VirtualKey key);

    // For a key of DirectKeys and a value inside [minimum, maximum]: marks the event
    // handled and gives the value moved by GetOffset, kept inside the range. None, with
    // the event left alone, otherwise.
    static std::optional<double> DirectionKeyDeal(Platform::Input::KeyEventArgs& e, double value, double minimum,
                                                  double maximum);
};

}  // namespace Dravin::Ui
