/*
 * Hands the packet lengths of the two BirchPro images to SlotLength along with the slot, so the
 * answer follows the image types.
 */
#include "Core/Profile/Templates/BirchPro/Commander.h"

#include "Core/Profile/Templates/BirchPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/BirchPro/RgbProfileInfo.h"

namespace Dravin::Profile::Templates::BirchPro {

std::int32_t Commander::GetProfilePacketLength(Spruce::ProfileNumber profile) const {
    return SlotLength(profile, BasicProfileInfo::GetPacketLength(), RgbProfileInfo::GetPacketLength());
}

}  // namespace Dravin::Profile::Templates::BirchPro
