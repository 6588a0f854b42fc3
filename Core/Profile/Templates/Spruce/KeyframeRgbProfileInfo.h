#pragma once

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Basic/JsonPath.h"
#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/Templates/Codec/ModuleField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/IDeviceProfile.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/ExtendModule1.h"
#include "Core/Profile/Templates/Spruce/Models/LightProfile.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace Dravin::Profile::Templates::Spruce {

// The shape checks of a light profile from the page: each entry present, and exactly the
// image's count of animations, keyframes, colours and reserve bytes.
class KeyframeShape {
public:
    template <typename Image>
    static void Check(const Image& image) {
        using Architecture::Basic::JsonPath;
        const JsonPath root;
        const JsonPath light = root.Key("LightProfile");
        if (!image.LightProfile) light.Fail("an object", "null");
        const JsonPath extend = root.Key("ExtendModule");
        if (!image.ExtendModule) extend.Fail("an object", "null");

        const JsonPath animations = light.Key("Animations");
        const auto& animationList = image.LightProfile->Animations;
        checkEntries(animationList, Image::LightProfileType::ANIMATION_COUNT, "animations", animations);
        for (std::size_t a = 0; a < animationList.size(); ++a) {
            // Each path refers to its parent, so every level is kept in a variable.
            const JsonPath animation = animations.Index(a);
            const JsonPath keyframes = animation.Key("Keyframes");
            const auto& keyframeList = animationList[a]->Keyframes;
            checkEntries(keyframeList, Models::AnimationInfo::ALLOWED_KEYFRAME_COUNT, "keyframes", keyframes);
            for (std::size_t k = 0; k < keyframeList.size(); ++k) {
                checkEntries(keyframeList[k]->RGBs, Models::KeyframeProfile::RGB_COUNT, "colours",
                             keyframes.Index(k).Key("RGBs"));
            }
        }
        checkReserve(image.ExtendModule->ReserveBytes, extend.Key("ReserveBytes"));
    }

private:
    template <typename Entry>
    static void checkEntries(const std::vector<std::shared_ptr<Entry>>& entries, std::size_t count,
                             std::string_view what, const Architecture::Basic::JsonPath& path) {
        if (entries.size() != count) {
            path.Fail(fmt::format("exactly {} {}", count, what), std::to_string(entries.size()));
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i]) path.Index(i).Fail("an object", "null");
        }
    }

    static void checkReserve(const ReversibleBaseModel::Bytes& reserve, const Architecture::Basic::JsonPath& path) {
        if (reserve.size() != static_cast<std::size_t>(Models::ExtendModule1::RESERVE_PACKET_LENGTH)) {
            path.Fail(fmt::format("exactly {} bytes", Models::ExtendModule1::RESERVE_PACKET_LENGTH),
                      std::to_string(reserve.size()));
        }
    }
};

// The image of the light slot of the keyframe templates: a configuration index, a
// LightProfile of `AnimationCount` keyframe animations and the pedestal module. `Self` is
// the template's image class, derived from this one; it parses in its own constructor,
// where Parse reaches the whole object.
//
// Built from bytes with `parse`, fewer bytes than GetPacketLength() fail with
// IndexOutOfRangeException (bytes past it are ignored). Serialize writes whatever the
// modules hold, so a light profile from the page is read with FromPageJson, which refuses
// any other shape.
template <typename Self, std::int32_t AnimationCount>
class KeyframeRgbProfileInfo : public ReversibleModel<Self>,
                               public IDeviceProfile,
                               public Profile::Models::IProfileModel {
public:
    using Bytes = ReversibleBaseModel::Bytes;
    using LightProfileType = Models::AnimationLightProfile<AnimationCount>;

    static constexpr std::int32_t RGB_CONFIG_FILE_INDEX_PACKET_LENGTH = 1;

    // A light profile as the page sends it. Beyond the JSON reading rules, the profile
    // must have the image's shape: both modules, exactly AnimationCount animations of 8
    // keyframes of 5 colours each, and 5 reserve bytes; otherwise FormatException naming
    // the key.
    static std::shared_ptr<Self> FromPageJson(const nlohmann::ordered_json& json) {
        auto image = std::make_shared<Self>();
        Architecture::Basic::JsonMapper::Populate(json, *image);
        KeyframeShape::Check(*image);
        return image;
    }

    // Not stored in the image.
    std::optional<std::string> ProfileName;
    std::int32_t RgbConfigIndex = 0;
    std::shared_ptr<LightProfileType> LightProfile;
    std::shared_ptr<Models::ExtendModule1> ExtendModule;

    void Parse() override {
        this->RequireBytesFromCursor(Self::GetPacketLength(), "light image");
        ReversibleModel<Self>::Parse();
    }

protected:
    KeyframeRgbProfileInfo() = default;
    // Keeps the data without parsing it.
    explicit KeyframeRgbProfileInfo(Bytes data)
        : ReversibleModel<Self>(ReversibleBaseModel::KeepData{}, std::move(data)) {}

public:
    nlohmann::ordered_json ToJson() const override { return Architecture::Basic::JsonMapper::ToJson(*this); }

    static constexpr auto Layout() {
        return Codec::Fields(Codec::LowByte("RgbConfigIndex", &KeyframeRgbProfileInfo::RgbConfigIndex),
                             Codec::Module("LightProfile", &KeyframeRgbProfileInfo::LightProfile),
                             Codec::Module("ExtendModule", &KeyframeRgbProfileInfo::ExtendModule));
    }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("ProfileId", &KeyframeRgbProfileInfo::ProfileId),
                          JsonField("ProfileName", &KeyframeRgbProfileInfo::ProfileName),
                          JsonField("ProfileIndex", &KeyframeRgbProfileInfo::ProfileIndex),
                          JsonField("RgbConfigIndex", &KeyframeRgbProfileInfo::RgbConfigIndex),
                          JsonField("LightProfile", &KeyframeRgbProfileInfo::LightProfile),
                          JsonField("ExtendModule", &KeyframeRgbProfileInfo::ExtendModule)};
    }
};

}  // namespace Dravin::Profile::Templates::Spruce
