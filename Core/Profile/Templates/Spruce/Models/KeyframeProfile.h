#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Templates/Codec/ModuleListField.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/KeyframeRGB.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Dravin::Profile::Templates::Spruce::Models {

// One keyframe of a light animation: five colours. Every colour held is written, however
// many there are; a save checks the count (see RgbProfileInfo).
class KeyframeProfile final : public ReversibleModel<KeyframeProfile> {
public:
    static constexpr std::int32_t RGB_COUNT = 5;

    KeyframeProfile() = default;
    explicit KeyframeProfile(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    std::vector<std::shared_ptr<KeyframeRGB>> RGBs;

    // The colours' texts joined by ",".
    std::string ToString() const;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::ModuleList("RGBs", &KeyframeProfile::RGBs, RGB_COUNT, Codec::ListWrite::AsHeld));
    }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("RGBs", &KeyframeProfile::RGBs)};
    }
};
static_assert(KeyframeProfile::GetPacketLength() == 15);

}  // namespace Dravin::Profile::Templates::Spruce::Models
