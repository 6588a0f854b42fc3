#pragma once

#include <optional>
#include <string>

namespace Dravin::Platform::AppModel {

// What the platform reports about the device the application runs on.
class AnalyticsInfo {
public:
    // The device family, e.g. "Linux.Desktop".
    static std::string DeviceFamily();

    // Makes DeviceFamily() report `family` (tests acting as another kind of device);
    // nullopt restores the machine's own value.
    static void OverrideDeviceFamily(std::optional<std::string> family);
};

}  // namespace Dravin::Platform::AppModel
