/*
 * Turns the platform's packed version number and device strings into the record and the text that
 * describe the operating system. The overload without arguments reads the live values and passes
 * them to the one that computes, which depends on its arguments alone.
 */
#include "App/OSVersionHelper.h"

#include "App/AnalyticsVersionInfo.h"
#include "App/EasClientDeviceInformation.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>

namespace Dravin::App {

OSVersionInfo OSVersionHelper::GetOSVersionInfo() {
    return GetOSVersionInfo(AnalyticsVersionInfo::DeviceFamily(), AnalyticsVersionInfo::DeviceFamilyVersion(),
                            EasClientDeviceInformation::OperatingSystem(),
                            EasClientDeviceInformation::SystemManufacturer());
}

OSVersionInfo OSVersionHelper::GetOSVersionInfo(const std::string& deviceFamily, const std::string& deviceFamilyVersion,
                                                const std::string& operatingSystem,
                                                const std::string& systemManufacturer) {
    std::uint64_t packed = 0;
    const auto* end = deviceFamilyVersion.data() + deviceFamilyVersion.size();
    if (auto [rest, error] = std::from_chars(deviceFamilyVersion.data(), end, packed);
        error != std::errc() || rest != end) {
        packed = 0;
    }
    OSVersionInfo info;
    // Each part is shifted down to the low 16 bits and masked. "2814751208898561" is 10 * 2^48 +
    // 22000 * 2^16 + 1, so it yields "Win11 - v10.0.22000.1".
    info.Major = static_cast<std::int32_t>((packed >> 48) & 0xFFFF);
    info.Minor = static_cast<std::int32_t>((packed >> 32) & 0xFFFF);
    info.Build = static_cast<std::int32_t>((packed >> 16) & 0xFFFF);
    info.Revision = static_cast<std::int32_t>(packed & 0xFFFF);
    const char* name = info.Build >= 22000 ? "Win11" : "Win10";
    info.DeviceFamily = deviceFamily;
    info.VersionString = fmt::format("{} - v{}.{}.{}.{}", name, info.Major, info.Minor, info.Build, info.Revision);
    info.OperatingSystem = operatingSystem;
    info.SystemManufacturer = systemManufacturer;
    return info;
}

std::string OSVersionHelper::GetAppVersion(const Platform::AppModel::Package& package) {
    const auto version = package.Version();
    return fmt::format("{}.{}.{}", version.Major, version.Minor, version.Build);
}

}  // namespace Dravin::App
