#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Templates/BirchPro/Models/AnimationModel.h"
#include "Core/Profile/Templates/BirchPro/Models/HSB.h"
#include "Core/Profile/Templates/BirchPro/Models/LightEffectArea.h"
#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace Dravin::Profile::Templates::BirchPro::Models {

// The five light animations of the light slot, 105 bytes each: the effect settings of
// the sticks, keys and ambient areas, then every light's colour, then the total
// brightness. Every byte is clamped on writing and absent parts are written as zeros, so
// writing never fails and always gives 525 bytes.
class LightProfile final : public ReversibleBaseModel {
public:
    static constexpr std::int32_t ANIMATION_COUNT = 5;
    static constexpr std::int32_t ANIMATION_PACKET_LENGTH = 105;
    static constexpr std::int32_t AMBIENT_RGB_COUNT = 8;

    static constexpr std::int32_t GetPacketLength() { return ANIMATION_COUNT * ANIMATION_PACKET_LENGTH; }

    LightProfile() = default;
    explicit LightProfile(Bytes data) : ReversibleBaseModel(KeepData{}, std::move(data)) { Parse(); }

    std::vector<AnimationModel> Animations;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("Animations", &LightProfile::Animations)};
    }

    void Parse() override;
    // Completes the first five animations in place (NormalizeAnimation) and writes them,
    // then empty ones up to five; further animations are not written.
    Bytes Serialize() override;

    // Read at the cursor, which moves on.
    AnimationModel ReadAnimation();
    void ReadEffectArea(LightEffectArea& area);
    HSB ReadHsb();

    static Bytes WriteAnimation(const AnimationModel& animation);
    // An absent area is written as twelve zeros.
    static Bytes WriteEffectArea(const std::optional<LightEffectArea>& area);
    // An absent colour is written as four zeros.
    static Bytes WriteHsb(const std::optional<HSB>& hsb);

    // Clamped to 0..255.
    static std::uint8_t ToByte(std::int32_t value);
    // Exactly five animations: the first five completed, then empty ones.
    static std::vector<AnimationModel> NormalizeAnimations(std::vector<AnimationModel> animations);
    // Absent colours and areas become empty ones, the ambient colours exactly eight.
    static void NormalizeAnimation(AnimationModel& animation);
    // The first eight, then empty colours up to eight.
    static std::vector<HSB> NormalizeAmbientRgbs(std::vector<HSB> rgbs);
};

}  // namespace Dravin::Profile::Templates::BirchPro::Models
