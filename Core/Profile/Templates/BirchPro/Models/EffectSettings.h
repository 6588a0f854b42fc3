/*
 * Describes effect settings twice over: Layout gives the order of the bytes in the image and
 * JsonFields the keys in JSON. The hue variant extends the plain one by a field and replaces both
 * descriptions with longer ones.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Templates/Codec/FieldList.h"
#include "Core/Profile/Templates/Codec/NumberField.h"

#include <cstdint>
#include <tuple>

namespace Dravin::Profile::Templates::BirchPro::Models {

// Brightness and speed of one effect of a light area, one clamped byte each.
struct EffectSettings {
    std::int32_t Brightness = 0;
    std::int32_t Speed = 0;

    bool operator==(const EffectSettings&) const = default;

    // The order here is the byte order in the image, so swapping the two fields would change the
    // format. A brightness of 300 is written as 255.
    static constexpr auto Layout() {
        return Codec::Fields(Codec::ClampedByte("Brightness", &EffectSettings::Brightness),
                             Codec::ClampedByte("Speed", &EffectSettings::Speed));
    }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("Brightness", &EffectSettings::Brightness),
                          JsonField("Speed", &EffectSettings::Speed)};
    }
};

// An effect that also turns the hue.
struct HueEffectSettings : EffectSettings {
    std::int32_t HueOffset = 0;

    bool operator==(const HueEffectSettings&) const = default;

    // Hides the base's Layout and repeats its two fields before its own, three bytes in all. A
    // field added to the base must be added here too, whereas JsonFields takes the base's list
    // over.
    static constexpr auto Layout() {
        return Codec::Fields(Codec::ClampedByte("Brightness", &HueEffectSettings::Brightness),
                             Codec::ClampedByte("Speed", &HueEffectSettings::Speed),
                             Codec::ClampedByte("HueOffset", &HueEffectSettings::HueOffset));
    }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple_cat(EffectSettings::JsonFields(),
                              std::tuple{JsonField("HueOffset", &HueEffectSettings::HueOffset)});
    }
};

}  // namespace Dravin::Profile::Templates::BirchPro::Models
