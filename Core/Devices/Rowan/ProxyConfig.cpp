#include "Core/Devices/DeviceProxy.h"
#include "Core/Devices/Catalogue/FirmwareCallbacks.h"
#include "Core/Devices/Rowan/ProxyRowanLite.h"
#include "Core/Devices/VersionCheck.h"
#include "Core/Environment/Utils.h"
#include "Platform/Accessory/D4XDevice.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace Dravin::Devices::Rowan {

namespace {

// Hardware revision of the Rowan controllers that cannot take the package at all.
constexpr std::uint16_t rowanUnservedHardwareMinor = 30;
// Rowan firmware older than this cannot take the package.
constexpr std::string_view rowanOldestUpdatableFirmware = "3.0.0";

// The older Rowan: no package for hardware revision 30 or firmware before 3.0.0; otherwise
// as a wired mode.
Models::ModeConfig::FirmwareCallback rowanFirmware(std::shared_ptr<const Models::FirmwareInfo> package,
                                                   std::string mustUpdateBelow) {
    return [wired = FirmwareCallbacks::Wired(std::move(package), std::move(mustUpdateBelow))](
               const DeviceProxy& proxy) -> std::shared_ptr<Models::FirmwareInfo> {
        const auto& device = *proxy.Device();
        if (device.HardwareVersionInfo().Minor == rowanUnservedHardwareMinor) return nullptr;
        if (VersionCheck::IsNeedToUpgrade(Architecture::Basic::Utils::GetFwVersion(device),
                                          rowanOldestUpdatableFirmware)) {
            return nullptr;
        }
        return wired(proxy);
    };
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
                   &rowanFirmware},
    };
    return packages;
}

}  // namespace Dravin::Devices::Rowan
