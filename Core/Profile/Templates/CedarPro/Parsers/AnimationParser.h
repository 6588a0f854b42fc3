#pragma once

#include "Core/Profile/Models/AnimationMode.h"
#include "Core/Profile/Models/AnimationModel.h"
#include "Core/Profile/Templates/CedarPro/Models/LightProfile.h"

#include <cstdint>
#include <memory>

namespace Dravin::Profile::Templates::CedarPro::Parsers {

// Between one animation of the light image and the page's view of it: the effect, the
// main colour (as HSL), speed and brightness. Going back, the animation is rebuilt from
// the effect's preset, so only those three survive a save.
class AnimationParser {
public:
    // The effect byte as the mode, 5 meaning the slot's default; any other value is taken
    // as it is, also one without a member. The first colour as HSL, each value rounded
    // half to even. An animation without a first colour fails with
    // InvalidOperationException.
    static Models::AnimationModel ToAppModel(const Models::AnimationInfo& info, std::int32_t index);

    // A fresh copy of the mode's preset, its first colour the model's (all five colours of
    // keyframe 0 for StaticColor and Breath), with the model's speed and brightness.
    // KeyNotFoundException for a mode without a preset, InvalidOperationException when
    // the model has no colour, ArgumentException for a colour ColorUtil refuses.
    static std::shared_ptr<Models::AnimationInfo> ToDeviceModel(const Models::AnimationModel& model);

    // The effect a slot shows when its effect byte says "default": 0 Colorful, 1 Breath,
    // 2 StaticColor, 3 Rainbow, anything else Colorful.
    static Models::AnimationMode GetDefaultAnimationMode(std::int32_t index);

    // A new animation from the mode's preset; KeyNotFoundException for Unknow or a number
    // outside 0..4.
    static std::shared_ptr<Models::AnimationInfo> Preset(Models::AnimationMode mode);

    // The effect byte that stands for the slot's default mode.
    static constexpr std::int32_t DEFAULT_EFFECT = 5;
};

}  // namespace Dravin::Profile::Templates::CedarPro::Parsers
