/*
 * Maps one 124-byte animation record to fields and back. Building from bytes hands them to the
 * base and parses them at once, following the fields in the order Layout lists them. JsonFields
 * names the same members for JSON, so a field added to one list has to be considered for the
 * other.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Templates/Codec/ModuleListField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/Codec/ReversedNumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/KeyframeProfile.h"

#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace Dravin::Profile::Templates::Spruce::Models {

// One light animation: its counts, speed and brightness, then eight keyframes.
class AnimationInfo final : public ReversibleModel<AnimationInfo> {
public:
    // The image always has room for this many keyframes, whatever KeyFrameCount says: a count of 3
    // still goes with eight entries.
    static constexpr std::int32_t ALLOWED_KEYFRAME_COUNT = 8;
    // Also the base of the reversal: a stored 5 reads as Speed 15, and 15 goes back as 5.
    static constexpr std::uint8_t MAX_SPEED = 20;

    AnimationInfo() = default;
    // Parse runs in the body because default member initialisers run after the base constructor
    // and would reset values filled in there.
    explicit AnimationInfo(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    std::int32_t KeyFrameCount = 0;
    std::int32_t EffectCount = 0;
    // 0..20 after reading; the controller stores 20 - Speed.
    std::int32_t Speed = 0;
    std::int32_t Brightness = 0;
    std::vector<std::shared_ptr<KeyframeProfile>> Keyframes;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::LowByte("KeyFrameCount", &AnimationInfo::KeyFrameCount),
                             Codec::LowByte("EffectCount", &AnimationInfo::EffectCount),
                             Codec::Reversed(&AnimationInfo::Speed, MAX_SPEED),
                             Codec::LowByte("Brightness", &AnimationInfo::Brightness),
                             Codec::ModuleList("Keyframes", &AnimationInfo::Keyframes, ALLOWED_KEYFRAME_COUNT,
                                               Codec::ListWrite::AsHeld));
    }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{
            JsonField("KeyFrameCount", &AnimationInfo::KeyFrameCount),
            JsonField("EffectCount", &AnimationInfo::EffectCount), JsonField("Speed", &AnimationInfo::Speed),
            JsonField("Brightness", &AnimationInfo::Brightness), JsonField("Keyframes", &AnimationInfo::Keyframes)};
    }
};
// Four single bytes and eight 15-byte keyframes: 4 + 8 * 15 = 124.
static_assert(AnimationInfo::GetPacketLength() == 124);

}  // namespace Dravin::Profile::Templates::Spruce::Models
