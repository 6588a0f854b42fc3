#pragma once

#include <cstdint>

namespace Dravin::Platform::Accessory {

// A controller's four-part version word (firmware or hardware), as the accessory
// component reports it.
struct GameControllerVersionInfo {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Build = 0;
    std::uint16_t Revision = 0;

    bool operator==(const GameControllerVersionInfo&) const = default;
};

}  // namespace Dravin::Platform::Accessory
