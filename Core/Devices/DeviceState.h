#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Devices/UpdateInfo.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace Dravin::Devices {

// A controller's live state as the page sees it. A value: the proxy keeps it under its
// lock and hands out copies.
struct DeviceState {
    std::string firmwareVersion = "1.0.0";
    std::string dongleVersion = "1.0.0";
    std::int32_t currentProfileIndex = 1;
    std::int32_t batteryLevel = 100;
    std::int32_t chargeState = 0;
    // The model has not finished reading the controller.
    bool isLoading = true;
    Devices::UpdateInfo updateInfo;

    // "device: {0}, dongle: {1}, profile index: {2}, charging: {3}, {4}%".
    std::string ToString() const;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("firmwareVersion", &DeviceState::firmwareVersion),
                          JsonField("dongleVersion", &DeviceState::dongleVersion),
                          JsonField("currentProfileIndex", &DeviceState::currentProfileIndex),
                          JsonField("batteryLevel", &DeviceState::batteryLevel),
                          JsonField("chargeState", &DeviceState::chargeState),
                          JsonField("isLoading", &DeviceState::isLoading),
                          JsonField("updateInfo", &DeviceState::updateInfo)};
    }

    bool operator==(const DeviceState&) const = default;
};

}  // namespace Dravin::Devices
