#include "Core/Devices/DeviceProxy.h"
#include "Core/Devices/Rowan/ProxyRowanLite.h"
#include "Core/Devices/VersionCheck.h"
#include "Core/Environment/Utils.h"
#include "Platform/Accessory/D4XDevice.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Dravin::Devices::Rowan {

namespace {

// Hardware revision of the Rowan controllers that cannot take the package at all.
constexpr std::uint16_t rowanUnservedHardwareMinor = 30;
// Rowan firmware older than this cannot take the package.
constexpr std::string_view rowanOldestUpdatableFirmware = "3.0.0";

// The older Rowan takes no package on hardware revision 30 nor on firmware before 3.0.0.
bool rowanServed(const DeviceProxy& proxy) {
    const auto& device = *proxy.Device();
    if (device.HardwareVersionInfo().Minor == rowanUnservedHardwareMinor) return false;
    return !VersionCheck::IsNeedToUpgrade(Environment::Utils::GetFwVersion(device), rowanOldestUpdatableFirmware);
}

}  // namespace

std::span<const PackageRow> ProxyRowanLite::Packages() {
    using Models::UpdateType;
    static constexpr std::array packages{
        PackageRow{"RowanLite", R"(FirmwarePackages\RowanLite\WB_PQ4201_V664_Key.ufw)", UpdateType::SingleUBoot,
                   "RowanLite", 90},
        PackageRow{"Rowan",
                   R"(FirmwarePackages\Rowan\WB_PQ4200_V330_Key.ufw)",
                   UpdateType::TripleUBoot,
                   "RowanLite",
                   90,
                   {},
                   &rowanServed},
    };
    return packages;
}

}  // namespace Dravin::Devices::Rowan
