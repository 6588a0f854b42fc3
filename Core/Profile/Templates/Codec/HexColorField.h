#pragma once

#include "Core/Architecture/Basic/ColorUtil.h"
#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace Dravin::Profile::Templates::Codec {

// A colour held as text and stored as three bytes, red, green, blue. Read as "#RRGGBB";
// written from six hexadecimal digits with or without "#" (ColorUtil::FromHex), so an
// absent text or one of another length fails the write with "Color not valid".
template <typename Owner>
class HexColorField {
public:
    constexpr explicit HexColorField(std::optional<std::string> Owner::*member) noexcept : member_(member) {}

    constexpr std::int32_t Size() const noexcept { return 3; }

    void Read(ReversibleBaseModel& reader, Owner& target) const {
        const std::int32_t r = reader.TakeAInt();
        const std::int32_t g = reader.TakeAInt();
        const std::int32_t b = reader.TakeAInt();
        target.*member_ = Architecture::Basic::ColorUtil::RgbToHex(r, g, b);
    }

    void Write(Owner& target, ReversibleBaseModel::Bytes& out) const {
        const auto& text = target.*member_;
        if (!text) throw std::runtime_error("Color not valid");
        const auto colour = Architecture::Basic::ColorUtil::FromHex(*text);
        out.insert(out.end(), {colour.R, colour.G, colour.B});
    }

private:
    std::optional<std::string> Owner::*member_;
};

template <typename Owner>
constexpr auto HexColor(std::optional<std::string> Owner::*member) noexcept {
    return HexColorField<Owner>(member);
}

}  // namespace Dravin::Profile::Templates::Codec
