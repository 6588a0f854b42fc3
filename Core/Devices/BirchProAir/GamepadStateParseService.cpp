/*
 * Decodes two extra buttons from one report byte, setting or clearing both: 0x0C presses both,
 * 0x04 only FL3.
 */
#include "Core/Devices/BirchProAir/GamepadStateParseService.h"

namespace Dravin::Devices::BirchProAir {

void GamepadStateParseService::SetExtraButtons(Models::KeyState& state, std::uint8_t value) const {
    state.FL3 = (value & 0x04) != 0;
    state.FR3 = (value & 0x08) != 0;
}

}  // namespace Dravin::Devices::BirchProAir
