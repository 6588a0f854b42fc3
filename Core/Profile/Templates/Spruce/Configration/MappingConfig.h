#pragma once

#include "Core/Profile/Templates/GamepadButtons.h"
#include "Core/Profile/Templates/Spruce/Configration/KeyIndexes.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Configration {

// Converts between the page's key names and the controllers' key codes. Read-only after
// compilation, so any thread may use it.
class MappingConfig {
public:
    using Entry = std::pair<GamepadButtons, KeyIndexes>;

    // Every page name that has a code, with its code; no two names share a code. Page names
    // without an entry: Ltarget, Lagile, DPad, LS, RS, LeftPedal, RightPedal, ExtraLSB,
    // ExtraRSB, Fake, More, Function, TouchPad, Option, KB_NUM_MIC_MUTE.
    static const std::array<Entry, 157> Config;

    // The button's code; PROFILE_INDEX_NC (255) for a name without an entry.
    static KeyIndexes GetKeyIndex(GamepadButtons button) noexcept;
    // The text read as a GamepadButtons name or number (ParseGamepadButtons); 255 for
    // other text.
    static KeyIndexes GetKeyIndex(std::string_view text) noexcept;
    // The name whose entry has the code; NC when none has it, and also for code 0.
    static GamepadButtons GetButtonKey(KeyIndexes code) noexcept;
    // GetButtonKey as its member name ("L2" for code 19).
    static std::string GetButtonKeyStr(KeyIndexes code);
};

}  // namespace Dravin::Profile::Templates::Spruce::Configration
