/*
 * Converts between the light's single sleep byte and the page's profile; the base class holds the
 * slot, offset and length that place the byte.
 */
#include "Core/Devices/RowanLitePlus/SleepSetting.h"

#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Devices/RowanLitePlus/SampleLightProfile.h"

namespace Dravin::Devices::RowanLitePlus {

namespace {

constexpr std::int32_t sleepOffset = 503;

}  // namespace

SleepSetting::SleepSetting() : SettingSlotKind(ProfileNumber::ProfileLight, sleepOffset, 1) {}

std::shared_ptr<const Profile::Models::IProfileModel> SleepSetting::FromController(
    std::span<const std::uint8_t> bytes) const {
    auto profile = std::make_shared<SampleLightProfile>();
    profile->ProfileId = ToString(Slot);
    profile->ProfileIndex = static_cast<std::int32_t>(Slot);
    // Needs at least one byte, as front() on an empty span is undefined.
    profile->SleepTime = bytes.front();
    return profile;
}

std::vector<std::uint8_t> SleepSetting::FromPage(const nlohmann::ordered_json& profile) const {
    const auto light = Architecture::Basic::JsonMapper::FromJson<SampleLightProfile>(profile);
    // Keeps the low eight bits: 300 is written as 44 and -1 as 255. The profile's id and index are
    // not used.
    return {static_cast<std::uint8_t>(light.SleepTime & 0xFF)};
}

}  // namespace Dravin::Devices::RowanLitePlus
