#pragma once

#include <string>

namespace Dravin::App {

// The platform's version information of the device.
class AnalyticsVersionInfo {
public:
    // As Platform::AppModel::AnalyticsInfo reports it ("Linux.Desktop").
    static std::string DeviceFamily();
    // The running kernel's release (major.minor.patch) packed into four 16-bit parts of a
    // 64-bit number, major first, as decimal text.
    static std::string DeviceFamilyVersion();
};

}  // namespace Dravin::App
