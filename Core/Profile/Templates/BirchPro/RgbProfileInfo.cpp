/*
 * Checks that all 534 bytes remain from the cursor before either module is parsed.
 */
#include "Core/Profile/Templates/BirchPro/RgbProfileInfo.h"

namespace Dravin::Profile::Templates::BirchPro {

void RgbProfileInfo::Parse() {
    RequireBytesFromCursor(GetPacketLength(), "light image");
    ReversibleModel::Parse();
}

}  // namespace Dravin::Profile::Templates::BirchPro
