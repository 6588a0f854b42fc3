#pragma once

#include "Core/Devices/Input/GamepadStateParseService.h"

namespace Dravin::Devices::BirchProAir {

// The common input report plus the third back buttons of BirchProAir and the models
// built on it.
class GamepadStateParseService : public Services::GamepadStateParseService {
protected:
    // Byte 54 bits 2 and 3: FL3, FR3.
    void SetExtraButtons(Models::KeyState& state, std::uint8_t value) const override;
};

}  // namespace Dravin::Devices::BirchProAir
