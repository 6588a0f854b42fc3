/*
 * Refuses a light image of the wrong size or shape on both ways in. FromPageJson fills a new image
 * from JSON and then checks its lists and sub-objects; Parse compares the remaining raw bytes with
 * the packet length before the base class reads them. Either way a mismatch ends in a failure that
 * says what was expected and what was found.
 */
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonPath.h"

#include <fmt/format.h>

#include <string_view>
#include <vector>

namespace Dravin::Profile::Templates::Spruce {

using Architecture::Basic::JsonPath;

namespace {

// Each entry present, and exactly `count` of them.
template <typename Entry>
void checkEntries(const std::vector<std::shared_ptr<Entry>>& entries, std::size_t count, std::string_view what,
                  const JsonPath& path) {
    // The count comes first, so a list of the wrong length is reported by its size, even if it
    // also holds a null.
    if (entries.size() != count) path.Fail(fmt::format("exactly {} {}", count, what), std::to_string(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) path.Index(i).Fail("an object", "null");
    }
}

void checkShape(const RgbProfileInfo& image) {
    const JsonPath root;
    const JsonPath light = root.Key("LightProfile");
    // The code below dereferences both parts, so it relies on Fail not returning.
    if (!image.LightProfile) light.Fail("an object", "null");
    const JsonPath extend = root.Key("ExtendModule");
    if (!image.ExtendModule) extend.Fail("an object", "null");

    const JsonPath animations = light.Key("Animations");
    const auto& animationList = image.LightProfile->Animations;
    checkEntries(animationList, Models::LightProfile::ANIMATION_COUNT, "animations", animations);
    // checkEntries has just ruled out null entries at this level, which is what lets the loop
    // dereference each one and descend.
    for (std::size_t a = 0; a < animationList.size(); ++a) {
        const JsonPath animation = animations.Index(a);
        const JsonPath keyframes = animation.Key("Keyframes");
        const auto& keyframeList = animationList[a]->Keyframes;
        checkEntries(keyframeList, Models::AnimationInfo::ALLOWED_KEYFRAME_COUNT, "keyframes", keyframes);
        for (std::size_t k = 0; k < keyframeList.size(); ++k) {
            const JsonPath keyframe = keyframes.Index(k);
            // The path grows with the loops, so a failure names its place: LightProfile,
            // Animations 0, Keyframes 2, RGBs.
            checkEntries(keyframeList[k]->RGBs, Models::KeyframeProfile::RGB_COUNT, "colours", keyframe.Key("RGBs"));
        }
    }

    const auto& reserve = image.ExtendModule->ReserveBytes;
    if (reserve.size() != static_cast<std::size_t>(Models::ExtendModule1::RESERVE_PACKET_LENGTH)) {
        extend.Key("ReserveBytes")
            .Fail(fmt::format("exactly {} bytes", Models::ExtendModule1::RESERVE_PACKET_LENGTH),
                  std::to_string(reserve.size()));
    }
}

}  // namespace

std::shared_ptr<RgbProfileInfo> RgbProfileInfo::FromPageJson(const nlohmann::ordered_json& json) {
    auto image = std::make_shared<RgbProfileInfo>();
    Architecture::Basic::JsonMapper::Populate(json, *image);
    checkShape(*image);
    return image;
}

void RgbProfileInfo::Parse() {
    // The reserve bytes are read as far as they exist, so a short image would otherwise
    // parse and write back short.
    const auto available = static_cast<std::int64_t>(RawData ? RawData->size() : 0) - Cursor;
    // With 600 bytes and the cursor at 100, 500 remain, fewer than 511, so this throws; 511 bytes
    // from position 0 pass. Without RawData the check is skipped and the base class decides.
    if (RawData && available < GetPacketLength()) {
        throw Architecture::Basic::IndexOutOfRangeException(fmt::format(
            "the light image needs {} bytes from position {}, but the data holds only {}", GetPacketLength(), Cursor,
            RawData->size()));
    }
    ReversibleModel::Parse();
}

}  // namespace Dravin::Profile::Templates::Spruce
