#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Templates/Codec/FieldList.h"
#include "Core/Profile/Templates/Codec/NumberField.h"

#include <cstdint>
#include <tuple>

namespace Dravin::Profile::Templates::BirchPro::Models {

// The colour of one light: hue as two bytes, high byte first, then saturation and
// brightness. Writing clamps (hue to 0..65535, the others to 0..255), never fails.
struct HSB {
    static constexpr std::int32_t PACKET_LENGTH = 4;

    std::int32_t H = 0;
    std::int32_t S = 0;
    std::int32_t B = 0;

    bool operator==(const HSB&) const = default;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::ClampedBigEndian16("H", &HSB::H), Codec::ClampedByte("S", &HSB::S),
                             Codec::ClampedByte("B", &HSB::B));
    }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("H", &HSB::H), JsonField("S", &HSB::S), JsonField("B", &HSB::B)};
    }
};
static_assert(HSB::Layout().Size() == HSB::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::BirchPro::Models
