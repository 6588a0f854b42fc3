/*
 * Sizes the slots from this template's own image types, so the basic slot's length is 588 bytes
 * and follows the layout.
 */
#include "Core/Profile/Templates/CedarPro/Commander.h"

#include "Core/Profile/Templates/CedarPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/RgbProfileInfo.h"

namespace Dravin::Profile::Templates::CedarPro {

std::int32_t Commander::GetProfilePacketLength(Spruce::ProfileNumber profile) const {
    return SlotLength(profile, BasicProfileInfo::GetPacketLength(), RgbProfileInfo::GetPacketLength());
}

}  // namespace Dravin::Profile::Templates::CedarPro
