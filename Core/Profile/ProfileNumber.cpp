/*
 * Turns a profile number into text by a linear search of a fixed table, falling back to the number
 * itself.
 */
#include "Core/Profile/ProfileNumber.h"

#include <array>
#include <string_view>
#include <utility>

namespace Dravin::Profile::Templates::Spruce {

std::string ToString(ProfileNumber profile) {
    using enum ProfileNumber;
    static constexpr std::array<std::pair<ProfileNumber, std::string_view>, 7> names{{
        {Profile1, "Profile1"},
        {Profile2, "Profile2"},
        {Profile3, "Profile3"},
        {Profile4, "Profile4"},
        {ProfileShift, "ProfileShift"},
        {ProfileLight, "ProfileLight"},
        {SelectedProfile, "SelectedProfile"},
    }};
    for (const auto& [member, name] : names) {
        if (member == profile) return std::string(name);
    }
    // A value outside the table, such as 7, gives "7", while 32 is found above and gives
    // "ProfileLight".
    return std::to_string(static_cast<std::int32_t>(profile));
}

}  // namespace Dravin::Profile::Templates::Spruce
