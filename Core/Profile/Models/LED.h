/*
 * Joins one overall mode with a list of animations, each having its own Mode; LightProfileModel
 * embeds it.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/AnimationMode.h"
#include "Core/Profile/Models/AnimationModel.h"

#include <tuple>
#include <vector>

namespace Dravin::Profile::Models {

// The light settings of a light profile.
struct LED {
    Templates::CedarPro::Models::AnimationMode Mode = Templates::CedarPro::Models::AnimationMode::Colorful;
    // Starts empty, and nothing here ties its size to Mode, so check the size before indexing.
    std::vector<Templates::CedarPro::Models::AnimationModel> Animations;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("Mode", &LED::Mode), JsonField("Animations", &LED::Animations)};
    }
};

}  // namespace Dravin::Profile::Models
