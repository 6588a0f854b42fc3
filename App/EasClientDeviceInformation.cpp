/*
 * Reads the kernel's name through uname and the machine's maker from sysfs, with "Unknown" for
 * either when there is none.
 */
#include "App/EasClientDeviceInformation.h"

#include <sys/utsname.h>

#include <fstream>

namespace Dravin::App {

std::string EasClientDeviceInformation::OperatingSystem() {
    utsname names{};
    return ::uname(&names) == 0 ? std::string(names.sysname) : std::string("Unknown");
}

std::string EasClientDeviceInformation::SystemManufacturer() {
    std::ifstream vendor("/sys/class/dmi/id/sys_vendor");
    std::string name;
    std::getline(vendor, name);
    const auto last = name.find_last_not_of(" \t\r\n");
    // "Maker  " is cut after index 4. A blank or unreadable file leaves an empty name.
    name.erase(last == std::string::npos ? 0 : last + 1);
    return name.empty() ? std::string("Unknown") : name;
}

}  // namespace Dravin::App
