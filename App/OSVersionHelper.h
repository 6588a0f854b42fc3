#pragma once

#include "App/OSVersionInfo.h"
#include "Platform/AppModel/Package.h"

#include <string>

namespace Dravin::App {

class OSVersionHelper {
public:
    // From the platform's device family, its packed version and the client's device information.
    static OSVersionInfo GetOSVersionInfo();

    // `deviceFamilyVersion` is the decimal text of a 64-bit number holding four 16-bit
    // parts, major first; a build of 22000 or more is named "Win11", below "Win10". Text
    // that is no such number counts as 0.
    static OSVersionInfo GetOSVersionInfo(const std::string& deviceFamily, const std::string& deviceFamilyVersion,
                                          const std::string& operatingSystem, const std::string& systemManufacturer);

    // "{major}.{minor}.{build}" of the package's version.
    static std::string GetAppVersion(const Platform::AppModel::Package& package);
};

}  // namespace Dravin::App
