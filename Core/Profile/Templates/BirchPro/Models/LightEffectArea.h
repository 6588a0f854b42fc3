/*
 * Models the three light areas of an animation on a common base of effect settings. The base alone
 * has a byte layout; the derived areas add colours, which only their JSON descriptions cover.
 * LightProfile therefore reads and writes each area through the base's Layout and handles the
 * colours itself, after the settings of all three areas.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Templates/BirchPro/Models/EffectSettings.h"
#include "Core/Profile/Templates/BirchPro/Models/HSB.h"
#include "Core/Profile/Templates/BirchPro/Models/RgbEffectMode.h"
#include "Core/Profile/Templates/Codec/EnumByteField.h"
#include "Core/Profile/Templates/Codec/FieldList.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/Codec/RecordField.h"

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace Dravin::Profile::Templates::BirchPro::Models {

// The effect settings of one light area, 12 clamped bytes; an absent settings object is
// written as zeros. The areas' colours are not part of these bytes: an animation places
// them after all three areas.
struct LightEffectArea {
    // Mode 1, SingleColorBrightness 1, Breathing 2, Rainbow 2, Phantom 3 and Radar 3 make 12.
    static constexpr std::int32_t PACKET_LENGTH = 12;

    RgbEffectMode Mode = RgbEffectMode::Off;
    std::int32_t SingleColorBrightness = 0;
    // These four start engaged with zero values. An absent one writes the same bytes as a zeroed
    // one, yet the two compare as unequal.
    std::optional<EffectSettings> Breathing = EffectSettings{};
    std::optional<EffectSettings> Rainbow = EffectSettings{};
    std::optional<HueEffectSettings> Phantom = HueEffectSettings{};
    std::optional<HueEffectSettings> Radar = HueEffectSettings{};

    bool operator==(const LightEffectArea&) const = default;

    // The order fixes the position of each byte: Breathing starts at byte 2, Rainbow at 4, Phantom
    // at 6 and Radar at 9. The derived areas inherit this unchanged, so their colours never enter
    // it.
    static constexpr auto Layout() {
        return Codec::Fields(
            Codec::ClampedEnumByte("Mode", &LightEffectArea::Mode),
            Codec::ClampedByte("SingleColorBrightness", &LightEffectArea::SingleColorBrightness),
            Codec::OptionalRecord(&LightEffectArea::Breathing), Codec::OptionalRecord(&LightEffectArea::Rainbow),
            Codec::OptionalRecord(&LightEffectArea::Phantom), Codec::OptionalRecord(&LightEffectArea::Radar));
    }

    // The page's keys; every area writes these first, then its own.
    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("Mode", &LightEffectArea::Mode),
                          JsonField("SingleColorBrightness", &LightEffectArea::SingleColorBrightness),
                          JsonField("Breathing", &LightEffectArea::Breathing),
                          JsonField("Rainbow", &LightEffectArea::Rainbow),
                          JsonField("Phantom", &LightEffectArea::Phantom),
                          JsonField("Radar", &LightEffectArea::Radar)};
    }
};
// Stops the build when a field is added or widened without PACKET_LENGTH being changed to match.
static_assert(LightEffectArea::Layout().Size() == LightEffectArea::PACKET_LENGTH);

// The keys A, B, X, Y and the d-pad.
struct KeysLightArea : LightEffectArea {
    // Each colour can be absent on its own; LightProfile then writes it as a zero colour, so its
    // four bytes keep their place in the image.
    std::optional<HSB> A = HSB{};
    std::optional<HSB> B = HSB{};
    std::optional<HSB> X = HSB{};
    std::optional<HSB> Y = HSB{};
    std::optional<HSB> DPad = HSB{};

    // Compares the inherited settings as well as the colours. Without it, comparing two areas
    // would fall back to the base's operator and miss a changed colour.
    bool operator==(const KeysLightArea&) const = default;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple_cat(LightEffectArea::JsonFields(),
                              std::tuple{JsonField("A", &KeysLightArea::A), JsonField("B", &KeysLightArea::B),
                                         JsonField("X", &KeysLightArea::X), JsonField("Y", &KeysLightArea::Y),
                                         JsonField("DPad", &KeysLightArea::DPad)});
    }
};

// The area of the two sticks. Its settings come first in the image, ahead of those of the keys,
// while its two colours come after the keys' colours, Home and M.
struct SticksLightArea : LightEffectArea {
    std::optional<HSB> LeftStick = HSB{};
    std::optional<HSB> RightStick = HSB{};

    bool operator==(const SticksLightArea&) const = default;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple_cat(LightEffectArea::JsonFields(),
                              std::tuple{JsonField("LeftStick", &SticksLightArea::LeftStick),
                                         JsonField("RightStick", &SticksLightArea::RightStick)});
    }
};

// The ambient lights; the image holds eight colours, and completes a list of fewer.
struct AmbientLightArea : LightEffectArea {
    // Starts empty and may have any length while being edited; LightProfile pads or cuts it to the
    // image's count. Three colours gain five zero ones, and of ten the last two are dropped.
    std::vector<HSB> RGBs;

    bool operator==(const AmbientLightArea&) const = default;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        using Architecture::Basic::JsonNull;
        // The list is a plain vector without an absent state, unlike the optional colours of the
        // other areas, so the field states how null is handled.
        return std::tuple_cat(LightEffectArea::JsonFields(),
                              std::tuple{JsonField("RGBs", &AmbientLightArea::RGBs, JsonNull::AsEmpty)});
    }
};

}  // namespace Dravin::Profile::Templates::BirchPro::Models
