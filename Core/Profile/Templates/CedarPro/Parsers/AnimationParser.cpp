/*
 * Translates one animation between its keyframe form and the single colour, mode, speed and
 * brightness that the page edits. Reading takes the first colour of keyframe 0 and turns it into
 * HSL. Saving starts from a fresh preset for the mode and writes the page's values over it, so the
 * colour lands where the next read looks for it.
 */
#include "Core/Profile/Templates/CedarPro/Parsers/AnimationParser.h"

#include "Core/Architecture/Basic/ColorUtil.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/Rounding.h"
#include "Core/Profile/Templates/CedarPro/Parsers/RGBPresets.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace Dravin::Profile::Templates::CedarPro::Parsers {

using Architecture::Basic::ColorUtil;
using Architecture::Basic::HSL;
using Architecture::Basic::Rounding;
using Models::AnimationMode;

namespace {

// Nothing else sets a slot's animations: an empty first keyframe only comes from memory.
const Models::KeyframeRGB& firstColour(const Models::AnimationInfo& info) {
    // The order of these tests matters: each one makes the next dereference valid, and evaluation
    // stops at the first that holds.
    if (info.Keyframes.empty() || !info.Keyframes.front() || info.Keyframes.front()->RGBs.empty() ||
        !info.Keyframes.front()->RGBs.front()) {
        throw Architecture::Basic::InvalidOperationException(
            "the animation has no first keyframe colour to show as its colour");
    }
    return *info.Keyframes.front()->RGBs.front();
}

}  // namespace

AnimationMode AnimationParser::GetDefaultAnimationMode(std::int32_t index) {
    static constexpr std::array<AnimationMode, 5> DEFAULTS{AnimationMode::Colorful, AnimationMode::Breath,
                                                           AnimationMode::StaticColor, AnimationMode::Rainbow,
                                                           AnimationMode::Colorful};
    // Range is tested while the index is still signed; -1 cast to size_t would become a huge
    // subscript.
    if (index < 0 || index >= static_cast<std::int32_t>(DEFAULTS.size())) return AnimationMode::Colorful;
    return DEFAULTS[static_cast<std::size_t>(index)];
}

std::shared_ptr<Models::AnimationInfo> AnimationParser::Preset(AnimationMode mode) {
    using Factory = std::shared_ptr<Models::AnimationInfo> (*)();
    // The table holds functions, not animations, so a lookup builds just the one that matches and
    // the caller owns it.
    static constexpr std::array<std::pair<AnimationMode, Factory>, 5> PRESETS{{
        {AnimationMode::Off, &RGBPresets::Off},
        {AnimationMode::Colorful, &RGBPresets::Colorful},
        {AnimationMode::Rainbow, &RGBPresets::Rainbow},
        {AnimationMode::Breath, &RGBPresets::Breath},
        {AnimationMode::StaticColor, &RGBPresets::StaticColor},
    }};
    for (const auto& [presetMode, factory] : PRESETS) {
        if (presetMode == mode) return factory();
    }
    throw Architecture::Basic::KeyNotFoundException(
        fmt::format("no light preset for animation mode {}", static_cast<std::int32_t>(mode)));
}

Models::AnimationModel AnimationParser::ToAppModel(const Models::AnimationInfo& info, std::int32_t index) {
    Models::AnimationModel model;
    // The slot index counts only for effect 5: at index 3 that gives Rainbow, at index 4 Colorful.
    model.Mode = info.EffectCount == DEFAULT_EFFECT ? GetDefaultAnimationMode(index)
                                                    : static_cast<AnimationMode>(info.EffectCount);
    const Models::KeyframeRGB& colour = firstColour(info);
    double h = 0, s = 0, l = 0;
    ColorUtil::RgbToHsl(colour.R, colour.G, colour.B, h, s, l);
    // Ties go to the even neighbour: 210.5 becomes 210 and 211.5 becomes 212.
    model.Color = HSL(Rounding::HalfToEven(h), Rounding::HalfToEven(s), Rounding::HalfToEven(l));
    model.Brightness = info.Brightness;
    model.Speed = info.Speed;
    return model;
}

std::shared_ptr<Models::AnimationInfo> AnimationParser::ToDeviceModel(const Models::AnimationModel& model) {
    // The keyframe count and effect number also come from the preset. A slot read with effect 5 is
    // therefore saved with its mode's own number, and no longer follows the slot default.
    auto animation = Preset(model.Mode);
    if (!model.Color) {
        throw Architecture::Basic::InvalidOperationException("the animation has no colour, so it cannot be saved");
    }
    std::int32_t r = 0, g = 0, b = 0;
    ColorUtil::HslToRgb(model.Color->H, model.Color->S, model.Color->L, r, g, b);
    const auto colour = Models::KeyframeRGB::FromRGB(r, g, b);

    // No guards are needed here, since each preset is built with its keyframes and colours filled
    // in.
    auto& first = animation->Keyframes.front()->RGBs;
    // These two presets show one solid colour in keyframe 0, so all its entries must change
    // together. For the other modes only entry 0 changes: blue on Rainbow gives blue followed by
    // four reds in keyframe 0.
    if (model.Mode == AnimationMode::StaticColor || model.Mode == AnimationMode::Breath) {
        for (auto& entry : first) *entry = colour;
    }
    *first.front() = colour;
    animation->Speed = model.Speed;
    animation->Brightness = model.Brightness;
    return animation;
}

}  // namespace Dravin::Profile::Templates::CedarPro::Parsers
