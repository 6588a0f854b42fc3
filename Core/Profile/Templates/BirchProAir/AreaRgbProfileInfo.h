#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/Templates/Codec/LabelledModuleMapField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/IDeviceProfile.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/KeyframeRGB.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace Dravin::Profile::Templates::BirchProAir {

// The 21-byte light image of a controller with six lit areas: mode, speed (as stored; the
// light parser turns it around) and brightness, one byte each, then one colour per area in
// the order of RGB_LABELS. It lies at `Offset` in the controller's light slot. `Self` is
// the family's image class, derived from this one, so that the image goes by its own
// class name; it parses in its own constructor, where Parse reaches the whole object.
//
// Built from bytes with `parse`, fewer than 21 bytes fail with IndexOutOfRangeException
// (bytes past 21 are ignored); every 21 bytes write back as they were. Mode, speed and
// brightness are written as their low 8 bits; an area without a colour fails the write
// with "序列化异常，找不到RGB类型：" and the area's label.
template <typename Self, std::int32_t Offset>
class AreaRgbProfileInfo : public ReversibleModel<Self>, public IDeviceProfile, public Profile::Models::IProfileModel {
public:
    using Bytes = ReversibleBaseModel::Bytes;

    static constexpr std::int32_t ProfileOffset = Offset;
    static constexpr std::array<std::string_view, 6> RGB_LABELS{"Animation", "A", "B", "X", "Y", "DPad"};

    // Not stored in the image.
    std::optional<std::string> ProfileName;
    std::uint16_t Mode = 0;
    std::uint16_t Speed = 0;
    std::uint16_t Brightness = 0;
    // By label, in the order the entries were added.
    nlohmann::ordered_map<std::string, Spruce::Models::KeyframeRGB> RGBs;

    nlohmann::ordered_json ToJson() const override { return Architecture::Basic::JsonMapper::ToJson(*this); }

    static constexpr auto Layout() {
        return Codec::Fields(
            Codec::LowByte("Mode", &AreaRgbProfileInfo::Mode), Codec::LowByte("Speed", &AreaRgbProfileInfo::Speed),
            Codec::LowByte("Brightness", &AreaRgbProfileInfo::Brightness),
            Codec::LabelledModuleMap(&AreaRgbProfileInfo::RGBs, RGB_LABELS, "序列化异常，找不到RGB类型："));
    }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("ProfileId", &AreaRgbProfileInfo::ProfileId),
                          JsonField("ProfileName", &AreaRgbProfileInfo::ProfileName),
                          JsonField("ProfileIndex", &AreaRgbProfileInfo::ProfileIndex),
                          JsonField("Mode", &AreaRgbProfileInfo::Mode),
                          JsonField("Speed", &AreaRgbProfileInfo::Speed),
                          JsonField("Brightness", &AreaRgbProfileInfo::Brightness),
                          JsonField("RGBs", &AreaRgbProfileInfo::RGBs)};
    }

protected:
    AreaRgbProfileInfo() = default;
    // Keeps the data without parsing it.
    explicit AreaRgbProfileInfo(Bytes data) : ReversibleModel<Self>(ReversibleBaseModel::KeepData{}, std::move(data)) {}
};

}  // namespace Dravin::Profile::Templates::BirchProAir
