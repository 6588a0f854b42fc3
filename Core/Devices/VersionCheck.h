#pragma once

#include <string_view>

namespace Dravin::Devices {

// The one firmware-version comparison of the device side.
class VersionCheck {
public:
    // True when `candidate` is newer than `current`: dotted parts compared as numbers
    // from the left (a part that is no number counts as 0). Empty texts and texts with
    // different numbers of parts never compare, and give false.
    static bool IsNeedToUpgrade(std::string_view current, std::string_view candidate);
};

}  // namespace Dravin::Devices
