#pragma once

#include "Core/Architecture/Basic/Color.h"
#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Models/RGB.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models {

// One colour of a light keyframe: red, green, blue.
class KeyframeRGB final : public ReversibleModel<KeyframeRGB> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 3;

    KeyframeRGB() = default;
    explicit KeyframeRGB(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    std::int32_t R = 0;
    std::int32_t G = 0;
    std::int32_t B = 0;

    static KeyframeRGB FromRGB(const ::Dravin::Models::RGB& rgb);
    static KeyframeRGB FromRGB(std::int32_t r, std::int32_t g, std::int32_t b);
    static KeyframeRGB FromColor(Architecture::Basic::Color color);
    // "#RRGGBB" or "#RGB" (each digit doubled), digits in either case; anything else fails
    // with ArgumentException "Invalid hex string: " and the text.
    static KeyframeRGB FromHex(std::string_view hex);

    // "#RRGGBB", upper-case digits.
    std::string ToString() const;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::LowByte("R", &KeyframeRGB::R), Codec::LowByte("G", &KeyframeRGB::G),
                             Codec::LowByte("B", &KeyframeRGB::B));
    }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("R", &KeyframeRGB::R), JsonField("G", &KeyframeRGB::G),
                          JsonField("B", &KeyframeRGB::B)};
    }
};
static_assert(KeyframeRGB::GetPacketLength() == KeyframeRGB::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models
