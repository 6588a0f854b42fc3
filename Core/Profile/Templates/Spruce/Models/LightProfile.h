/*
 * Holds everything in the light slot as one record whose size follows from the number of
 * animations. The constructor parses the bytes through Layout, which passes each animation's share
 * on to AnimationInfo, and that in turn to its keyframes and colours. JSON covers the same four
 * members.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/HexColorField.h"
#include "Core/Profile/Templates/Codec/ModuleListField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/AnimationInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Dravin::Profile::Templates::Spruce::Models {

// The light settings of the light slot: `Count` keyframe animations, the audio-reactive
// switch, the user's effect and the profile colour. Templates differ only in how many
// animations their controllers keep.
template <std::int32_t Count>
class AnimationLightProfile final : public ReversibleModel<AnimationLightProfile<Count>> {
public:
    using Bytes = ReversibleBaseModel::Bytes;

    static constexpr std::int32_t ANIMATION_COUNT = Count;

    AnimationLightProfile() = default;
    explicit AnimationLightProfile(Bytes data)
        : ReversibleModel<AnimationLightProfile>(ReversibleBaseModel::KeepData{}, std::move(data)) {
        // The base depends on Count, so a plain Parse() would not be looked up in it; this->
        // delays the lookup until the template is instantiated.
        this->Parse();
    }

    // Empty in a default-constructed object, not filled with ANIMATION_COUNT blank entries.
    std::vector<std::shared_ptr<AnimationInfo>> Animations;
    bool AudioReactiveMode = false;
    std::uint8_t UserEffectIndex = 0;
    // "#RRGGBB".
    std::optional<std::string> ProfileLed;

    static constexpr auto Layout() {
        // With four animations they take bytes 0 to 495, the switch byte 496, the effect index 497
        // and the colour 498 to 500. Because the list is written as held, a missing animation
        // would move the three later fields 124 bytes forward.
        return Codec::Fields(Codec::ModuleList("Animations", &AnimationLightProfile::Animations, ANIMATION_COUNT,
                                               Codec::ListWrite::AsHeld),
                             Codec::Flag(&AnimationLightProfile::AudioReactiveMode),
                             Codec::Byte("UserEffectIndex", &AnimationLightProfile::UserEffectIndex),
                             Codec::HexColor(&AnimationLightProfile::ProfileLed));
    }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        // The animations come last here but first in Layout, so this order says nothing about byte
        // positions.
        return std::tuple{JsonField("AudioReactiveMode", &AnimationLightProfile::AudioReactiveMode),
                          JsonField("UserEffectIndex", &AnimationLightProfile::UserEffectIndex),
                          JsonField("ProfileLed", &AnimationLightProfile::ProfileLed),
                          JsonField("Animations", &AnimationLightProfile::Animations)};
    }
};

using LightProfile = AnimationLightProfile<4>;
// 4 * 124 for the animations, 1 + 1 for the switch and index, and 3 for the colour make 501.
static_assert(LightProfile::GetPacketLength() == 501);

}  // namespace Dravin::Profile::Templates::Spruce::Models
