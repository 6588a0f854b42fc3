/*
 * Describes one effect with its colour, brightness and speed to the JSON mapper through the field
 * list; LED holds a vector of these.
 */
#pragma once

#include "Core/Architecture/Basic/HSL.h"
#include "Core/Architecture/Basic/JsonColors.h"
#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/AnimationMode.h"

#include <cstdint>
#include <optional>
#include <tuple>

namespace Dravin::Profile::Templates::CedarPro::Models {

// One light animation as the page sees it.
struct AnimationModel {
    AnimationMode Mode = AnimationMode::Colorful;
    // Absent means no colour was given, which differs from a present HSL with default values.
    std::optional<Architecture::Basic::HSL> Color;
    std::int32_t Brightness = 0;
    std::int32_t Speed = 0;

    // Static, so the list of keys and member pointers can be had without an object.
    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("Mode", &AnimationModel::Mode), JsonField("Color", &AnimationModel::Color),
                          JsonField("Brightness", &AnimationModel::Brightness),
                          JsonField("Speed", &AnimationModel::Speed)};
    }
};

}  // namespace Dravin::Profile::Templates::CedarPro::Models
