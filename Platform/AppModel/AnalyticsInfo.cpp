/*
 * Answers with the override when one is set and with the machine's fixed value otherwise; a mutex
 * guards the override, so one thread may change it while others read.
 */
#include "Platform/AppModel/AnalyticsInfo.h"

#include <mutex>

namespace Dravin::Platform::AppModel {

namespace {

constexpr const char* MachineDeviceFamily = "Linux.Desktop";

std::mutex overrideMutex;
std::optional<std::string> deviceFamilyOverride;

}  // namespace

std::string AnalyticsInfo::DeviceFamily() {
    std::lock_guard lock(overrideMutex);
    return deviceFamilyOverride.value_or(MachineDeviceFamily);
}

void AnalyticsInfo::OverrideDeviceFamily(std::optional<std::string> family) {
    std::lock_guard lock(overrideMutex);
    deviceFamilyOverride = std::move(family);
}

}  // namespace Dravin::Platform::AppModel
