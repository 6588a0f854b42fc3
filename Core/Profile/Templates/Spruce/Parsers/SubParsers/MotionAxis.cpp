/*
 * Maps the two low bits of an activate axis to an orientation and back; axes 1, 2 and 3 become 1,
 * 0 and 2 and return unchanged.
 */
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BlockParsers.h"

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

std::int32_t MotionAxis::OrientationOf(std::int32_t activateAxis) {
    // Higher bits are dropped first, so 0x103 counts as 3 and gives 2.
    const auto axis = static_cast<std::int32_t>(static_cast<std::uint32_t>(activateAxis) & 0xFF);
    const bool bit0 = (axis & 1) != 0;
    const bool bit1 = (axis & 2) != 0;
    if (bit0 && bit1) return 2;
    if (bit0) return 1;
    if (bit1) return 0;
    return axis;
}

std::int32_t MotionAxis::ActivateAxisOf(std::int32_t orientation) {
    switch (orientation) {
    case 2:
        return 3;
    case 0:
        return 2;
    case 1:
        return 1;
    default:
        return 0;
    }
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
