/*
 * Renders a state as one line of text from both versions, the profile index, the charge state and
 * the battery level.
 */
#include "Core/Devices/DeviceState.h"

#include <fmt/format.h>

namespace Dravin::Devices {

std::string DeviceState::ToString() const {
    return fmt::format("device: {0}, dongle: {1}, profile index: {2}, charging: {3}, {4}%", firmwareVersion,
                       dongleVersion, currentProfileIndex, chargeState, batteryLevel);
}

}  // namespace Dravin::Devices
