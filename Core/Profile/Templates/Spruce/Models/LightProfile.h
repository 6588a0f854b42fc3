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

// The light settings of the light slot: four animations, the audio-reactive switch, the
// user's effect and the profile colour.
class LightProfile final : public ReversibleModel<LightProfile> {
public:
    static constexpr std::int32_t ANIMATION_COUNT = 4;

    LightProfile() = default;
    explicit LightProfile(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    std::vector<std::shared_ptr<AnimationInfo>> Animations;
    bool AudioReactiveMode = false;
    std::uint8_t UserEffectIndex = 0;
    // "#RRGGBB".
    std::optional<std::string> ProfileLed;

    static constexpr auto Layout() {
        return Codec::Fields(
            Codec::ModuleList("Animations", &LightProfile::Animations, ANIMATION_COUNT, Codec::ListWrite::AsHeld),
            Codec::Flag(&LightProfile::AudioReactiveMode),
            Codec::Byte("UserEffectIndex", &LightProfile::UserEffectIndex),
            Codec::HexColor(&LightProfile::ProfileLed));
    }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("AudioReactiveMode", &LightProfile::AudioReactiveMode),
                          JsonField("UserEffectIndex", &LightProfile::UserEffectIndex),
                          JsonField("ProfileLed", &LightProfile::ProfileLed),
                          JsonField("Animations", &LightProfile::Animations)};
    }
};
static_assert(LightProfile::GetPacketLength() == 501);

}  // namespace Dravin::Profile::Templates::Spruce::Models
