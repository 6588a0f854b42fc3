#pragma once

#include "Core/Devices/Input/GamepadStateParseService.h"

namespace Dravin::Devices::CedarPro {

// The common input report plus CedarPro's third back buttons and three extra keys.
class GamepadStateParseService : public Services::GamepadStateParseService {
protected:
    // Byte 54 bits 2 to 6: FL3, FR3, Ext1, Ext2, Ext3.
    void SetExtraButtons(Models::KeyState& state, std::uint8_t value) const override;
};

}  // namespace Dravin::Devices::CedarPro
