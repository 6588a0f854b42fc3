#pragma once

#include "Core/Architecture/Basic/HSV.h"
#include "Core/Architecture/Basic/JsonColors.h"
#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <cstdint>
#include <optional>
#include <tuple>

namespace Dravin::Profile::Templates::BirchProAir::Models {

// The light animation as the page edits it; Speed is the page's (20 is the fastest).
struct Animation {
    std::uint16_t Mode = 0;
    std::optional<Architecture::Basic::HSV> Color;
    std::uint16_t Brightness = 0;
    std::uint16_t Speed = 0;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("Mode", &Animation::Mode), JsonField("Color", &Animation::Color),
                          JsonField("Brightness", &Animation::Brightness), JsonField("Speed", &Animation::Speed)};
    }
};

}  // namespace Dravin::Profile::Templates::BirchProAir::Models
