#pragma once

#include <cstdint>

namespace Dravin::Platform::Input {

// How a key event came from the keyboard hardware.
struct CorePhysicalKeyStatus {
    std::uint32_t RepeatCount = 0;
    std::uint32_t ScanCode = 0;
    bool IsExtendedKey = false;
    bool IsMenuKeyDown = false;
    bool WasKeyDown = false;
    bool IsKeyReleased = false;
};

}  // namespace Dravin::Platform::Input
