#pragma once

#include <string>

namespace Dravin::App {

// What the platform tells of the client device.
class EasClientDeviceInformation {
public:
    // The kernel's name ("Linux").
    static std::string OperatingSystem();
    // The machine's maker as its firmware names it, or "Unknown".
    static std::string SystemManufacturer();
};

}  // namespace Dravin::App
