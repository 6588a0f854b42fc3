#pragma once

#include "Core/Profile/Templates/BirchProAir/Commander.h"

#include <cstdint>

namespace Dravin::Profile::Templates::Maple {

// The Maple family's commands: the BirchProAir family's, with the base template's slot
// lengths (the light slot holds the 511-byte image) at light offset 0.
class Commander final : public BirchProAir::Commander {
public:
    Commander();

    // 480 for the basic slots, 511 for ProfileLight, 1 otherwise.
    std::int32_t GetProfilePacketLength(Spruce::ProfileNumber profile) const override;
};

}  // namespace Dravin::Profile::Templates::Maple
