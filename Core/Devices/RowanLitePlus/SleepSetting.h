#pragma once

#include "Core/Devices/SettingSlotKind.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Dravin::Devices::RowanLitePlus {

// The light's sleep byte, at 503 of slot 32: the one light value the controller keeps,
// shown to the page as a small light profile (SampleLightProfile).
class SleepSetting final : public SettingSlotKind {
public:
    SleepSetting();

    std::shared_ptr<const Profile::Models::IProfileModel> FromController(
        std::span<const std::uint8_t> bytes) const override;
    std::vector<std::uint8_t> FromPage(const nlohmann::ordered_json& profile) const override;
};

}  // namespace Dravin::Devices::RowanLitePlus
