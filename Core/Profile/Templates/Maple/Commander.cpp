/*
 * Runs the BirchProAir commands with Maple's own light offset.
 */
#include "Core/Profile/Templates/Maple/Commander.h"

#include "Core/Profile/Templates/Maple/MapleRgbProfileInfo.h"

namespace Dravin::Profile::Templates::Maple {

Commander::Commander() : BirchProAir::Commander(MapleRgbProfileInfo::ProfileOffset) {}

std::int32_t Commander::GetProfilePacketLength(Spruce::ProfileNumber profile) const {
    // The qualified name prevents virtual dispatch, which would call this override again.
    return Spruce::Commander::GetProfilePacketLength(profile);
}

}  // namespace Dravin::Profile::Templates::Maple
