/*
 * Fixes the shared area-light image to one slot offset and ties its packet length to its label
 * list at compile time.
 */
#pragma once

#include "Core/Profile/Templates/BirchProAir/AreaRgbProfileInfo.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::BirchProAir {

// The BirchProAir family's light image, at byte 3755 of the light slot.
class BirchProAirRgbProfileInfo final : public AreaRgbProfileInfo<BirchProAirRgbProfileInfo, 3755> {
public:
    BirchProAirRgbProfileInfo() = default;
    BirchProAirRgbProfileInfo(Bytes data, bool parse) : AreaRgbProfileInfo(std::move(data)) {
        if (parse) Parse();
    }
};
// Each label takes three bytes and one more group of three is added: 21 bytes means six labels, (6
// + 1) * 3.
static_assert(BirchProAirRgbProfileInfo::GetPacketLength() ==
              (static_cast<std::int32_t>(BirchProAirRgbProfileInfo::RGB_LABELS.size()) + 1) * 3);

}  // namespace Dravin::Profile::Templates::BirchProAir
