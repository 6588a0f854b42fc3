/*
 * Makes the functions that report a mode's firmware package, judged against the versions a
 * controller has at the moment of the call. Each function holds the shared package record and
 * flags only a fresh copy of it.
 */
#include "Core/Devices/Catalogue/FirmwareCallbacks.h"

#include "Core/Devices/DeviceProxy.h"
#include "Core/Devices/VersionCheck.h"

#include <utility>

namespace Dravin::Devices::Catalogue {

FirmwareCallbacks::Callback FirmwareCallbacks::Wired(Package package, std::string mustUpdateBelow) {
    return [package = std::move(package), mustUpdateBelow = std::move(mustUpdateBelow)](const DeviceProxy& proxy) {
        const std::string current = proxy.GetDeviceState().firmwareVersion;
        // The flags must go on this copy, since the record is shared by every mode that names the
        // package.
        auto info = std::make_shared<Models::FirmwareInfo>(*package);
        info->hasUpdate = VersionCheck::IsNeedToUpgrade(current, info->Version);
        info->mustUpdate = VersionCheck::IsNeedToUpgrade(current, mustUpdateBelow);
        return info;
    };
}

FirmwareCallbacks::Callback FirmwareCallbacks::Wireless(Package donglePackage) {
    return [package = std::move(donglePackage)](const DeviceProxy& proxy) {
        const DeviceState state = proxy.GetDeviceState();
        auto info = std::make_shared<Models::FirmwareInfo>(*package);
        info->hasUpdate = VersionCheck::IsNeedToUpgrade(state.dongleVersion, info->Version);
        // The dongle and the controller are judged separately, so one can be current while the
        // other has an update.
        if (info->ControllerFirmware) {
            info->ControllerFirmware->hasUpdate =
                VersionCheck::IsNeedToUpgrade(state.firmwareVersion, info->ControllerFirmware->Version);
        }
        return info;
    };
}

FirmwareCallbacks::Callback FirmwareCallbacks::None() {
    return [](const DeviceProxy&) { return std::shared_ptr<Models::FirmwareInfo>(); };
}

}  // namespace Dravin::Devices::Catalogue
