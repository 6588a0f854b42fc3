#pragma once

#include <cstdint>
#include <string>

namespace Dravin::App {

// The operating system as the start line shows it.
struct OSVersionInfo {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Build = 0;
    std::int32_t Revision = 0;
    std::string DeviceFamily;
    std::string VersionString;
    std::string OperatingSystem;
    std::string SystemManufacturer;

    // "<VersionString> - <DeviceFamily> (<OperatingSystem>)".
    std::string ToString() const { return VersionString + " - " + DeviceFamily + " (" + OperatingSystem + ")"; }
};

}  // namespace Dravin::App
