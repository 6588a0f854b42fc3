#pragma once

#include "Core/Profile/Templates/CedarPro/Models/LightProfile.h"

#include <memory>

namespace Dravin::Profile::Templates::CedarPro::Parsers {

// The animations a save starts from, one per effect: eight keyframes of five colours with
// the effect's counts, speed 8 and brightness 50. Each call builds a new animation, so a
// conversion may change what it gets.
class RGBPresets {
public:
    // Keyframe 0 all (0, 255, 225).
    static std::shared_ptr<Models::AnimationInfo> StaticColor();
    // Keyframe 0 all (0, 255, 229).
    static std::shared_ptr<Models::AnimationInfo> Breath();
    // Keyframes 0..6 red, yellow, green, cyan, blue, magenta, red.
    static std::shared_ptr<Models::AnimationInfo> Rainbow();
    // Keyframes 0..6 each a rotation by one of the same seven colours.
    static std::shared_ptr<Models::AnimationInfo> Colorful();
    // Every keyframe black.
    static std::shared_ptr<Models::AnimationInfo> Off();
};

}  // namespace Dravin::Profile::Templates::CedarPro::Parsers
