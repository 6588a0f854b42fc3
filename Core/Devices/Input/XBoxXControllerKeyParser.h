#pragma once

#include "Core/Devices/Input/InputReportParser.h"
#include "Core/Models/BaseControllerState.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Dravin::Devices {

// The 32-byte report of firmware older than the catalogue's minimum: face buttons, four
// D-pad bits and signed 16-bit sticks. The one key state becomes both halves; triggers,
// status and colours stay at their defaults.
class XBoxXControllerKeyParser : public InputReportParser {
public:
    // The last byte read is the right stick's high Y byte at 13.
    static constexpr std::size_t MinimumReportLength = 14;

    void Update(Models::BaseControllerState oldState, std::span<const std::uint8_t> report) override;
};

}  // namespace Dravin::Devices
