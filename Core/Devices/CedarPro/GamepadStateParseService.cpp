/*
 * Spreads one byte of the CedarPro input report over five button flags: 0x14 sets FL3 and Ext1 and
 * clears the others.
 */
#include "Core/Devices/CedarPro/GamepadStateParseService.h"

namespace Dravin::Devices::CedarPro {

void GamepadStateParseService::SetExtraButtons(Models::KeyState& state, std::uint8_t value) const {
    state.FL3 = (value & 0x04) != 0;
    state.FR3 = (value & 0x08) != 0;
    state.Ext1 = (value & 0x10) != 0;
    state.Ext2 = (value & 0x20) != 0;
    state.Ext3 = (value & 0x40) != 0;
}

}  // namespace Dravin::Devices::CedarPro
