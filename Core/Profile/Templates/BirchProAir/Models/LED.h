#pragma once

#include "Core/Architecture/Basic/HSV.h"
#include "Core/Architecture/Basic/JsonColors.h"
#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Templates/BirchProAir/Models/Animation.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <tuple>

namespace Dravin::Profile::Templates::BirchProAir::Models {

// The light settings: the animation, and one colour per lit area other than the
// animation's own, by area label in the order the page shows them.
struct LED {
    std::optional<Models::Animation> Animation;
    nlohmann::ordered_map<std::string, Architecture::Basic::HSV> Colors;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("Animation", &LED::Animation), JsonField("Colors", &LED::Colors)};
    }
};

}  // namespace Dravin::Profile::Templates::BirchProAir::Models
