/*
 * Holds the colours, the three light areas and the total brightness of one animation, with the
 * keys under which they appear in JSON. LightProfile fills it from the image and writes it back in
 * its own byte order, which is not the order of the fields here.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Templates/BirchPro/Models/HSB.h"
#include "Core/Profile/Templates/BirchPro/Models/LightEffectArea.h"

#include <cstdint>
#include <optional>
#include <tuple>

namespace Dravin::Profile::Templates::BirchPro::Models {

// One light animation, as the image holds it and as the page edits it.
struct AnimationModel {
    std::optional<HSB> Home = HSB{};
    std::optional<HSB> M = HSB{};
    // The areas start engaged because LightProfile::ReadAnimation dereferences them without a
    // check; an absent one is still accepted when writing.
    std::optional<KeysLightArea> Keys = KeysLightArea{};
    std::optional<SticksLightArea> Sticks = SticksLightArea{};
    std::optional<AmbientLightArea> Ambient = AmbientLightArea{};
    // Written as the animation's last byte, clamped to 0..255.
    std::int32_t TotalBrightness = 0;

    bool operator==(const AnimationModel&) const = default;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("Home", &AnimationModel::Home),
                          JsonField("M", &AnimationModel::M),
                          JsonField("Keys", &AnimationModel::Keys),
                          JsonField("Sticks", &AnimationModel::Sticks),
                          JsonField("Ambient", &AnimationModel::Ambient),
                          JsonField("TotalBrightness", &AnimationModel::TotalBrightness)};
    }
};

}  // namespace Dravin::Profile::Templates::BirchPro::Models
