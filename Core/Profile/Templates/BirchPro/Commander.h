#pragma once

#include "Core/Profile/Templates/Spruce/Commander.h"

#include <cstdint>

namespace Dravin::Profile::Templates::BirchPro {

// The BirchPro template's commands: the base template's, with the slot lengths of the
// BirchPro images.
class Commander final : public Spruce::Commander {
public:
    Commander() = default;

    // 518 for the basic slots, 534 for ProfileLight, 1 otherwise.
    std::int32_t GetProfilePacketLength(Spruce::ProfileNumber profile) const override;
};

}  // namespace Dravin::Profile::Templates::BirchPro
