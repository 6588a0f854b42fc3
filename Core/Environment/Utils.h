#pragma once

#include "Core/Architecture/Basic/Color.h"
#include "Platform/Accessory/GameControllerVersionInfo.h"
#include "Platform/Accessory/IFirmwareVersionProvider.h"
#include "Platform/AppModel/Package.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Dravin::Environment {

// Version texts and platform queries. They read the platform, so they live above it.
class Utils {
public:
    // The firmware's build number in lower-case hexadecimal; exactly three digits give
    // "d.d.d" (0x1A0 -> "1.a.0"), any other length "". A failure to read the version
    // from the controller reaches the caller.
    static std::string GetFwVersion(const Platform::Accessory::IFirmwareVersionProvider& device);
    // The same in upper case, zero-padded to three digits (0x0FF -> "0.F.F").
    static std::string GetFwVersionNew(const Platform::Accessory::IFirmwareVersionProvider& device);
    // GetFwVersion's three digits read as a decimal number (0x123 -> 123, 0 when they hold
    // a letter); none for any other length.
    static std::optional<std::int32_t> GetFwVersionNum(const Platform::Accessory::IFirmwareVersionProvider& device);

    // "major.minor.build.revision".
    static std::string GetHwVersion(const Platform::Accessory::GameControllerVersionInfo& version);

    // "v" + major.minor.build of the package (the revision is left out): "v2.1.15".
    static std::string GetAppVersion();
    static std::string GetAppVersion(const Platform::AppModel::Package& package);

    // Whether the device family is exactly "Windows.Xbox", i.e. the application runs on
    // the console.
    static bool IsInXbox();
    static bool IsNotInXbox() { return !IsInXbox(); }

    // Opaque, with red, green and blue each drawn from 0 to 254.
    static Architecture::Basic::Color RandomColor();

    static std::string GetMappingImgUrl(std::string_view keyName);

    // For index 4 L's "DefaultProfileTitle", for any other L's "ProfileTitle" with the
    // index as {0}.
    static std::string GetProfileTitle(std::int32_t index);
};

}  // namespace Dravin::Environment
