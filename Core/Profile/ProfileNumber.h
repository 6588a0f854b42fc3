#pragma once

#include <cstdint>
#include <string>

namespace Dravin::Profile::Templates::Spruce {

// The profile slot byte of the profile protocol.
enum class ProfileNumber : std::int32_t {
    Profile1 = 1,
    Profile2 = 2,
    Profile3 = 3,
    Profile4 = 4,
    ProfileShift = 5,
    ProfileLight = 32,
    SelectedProfile = 48,
};

// The member's name (a profile's ProfileId); the decimal value for a number that names no member.
std::string ToString(ProfileNumber profile);

}  // namespace Dravin::Profile::Templates::Spruce
