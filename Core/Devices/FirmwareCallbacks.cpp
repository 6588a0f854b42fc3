/*
 * Builds the callbacks that decide, for one controller at a time, whether its mode's package is an
 * update and whether it is compulsory. Each factory captures its package by value in a lambda, so
 * the callback owns it and may outlive the factory call. When called, the lambda reads the proxy's
 * current versions, copies the package and sets flags on the copy. The packages given must not be
 * null, because they are dereferenced unchecked.
 */
#include "Core/Devices/FirmwareCallbacks.h"

#include "Core/Devices/DeviceProxy.h"
#include "Core/Devices/VersionCheck.h"
#include "Core/Environment/Utils.h"
#include "Platform/Accessory/D4XDevice.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace Dravin::Devices {

namespace {

// Hardware revision of the Rowan controllers that cannot take the package at all.
constexpr std::uint16_t rowanUnservedHardwareMinor = 30;
// Rowan firmware older than this cannot take the package.
constexpr std::string_view rowanOldestUpdatableFirmware = "3.0.0";
constexpr std::string_view rowanMustUpdateBelow = "3.2.7";

}  // namespace

// Without a must-update version the copy keeps the mustUpdate flag that the package itself
// carries.
FirmwareCallbacks::Callback FirmwareCallbacks::Wired(Package package, std::optional<std::string> mustUpdateVersion) {
    return [package = std::move(package),
            mustUpdateVersion = std::move(mustUpdateVersion)](const DeviceProxy& proxy) {
        const std::string current = proxy.GetDeviceState().firmwareVersion;
        auto info = std::make_shared<Models::FirmwareInfo>(*package);
        info->hasUpdate = VersionCheck::IsNeedToUpgrade(current, info->Version);
        if (mustUpdateVersion) info->mustUpdate = VersionCheck::IsNeedToUpgrade(current, *mustUpdateVersion);
        return info;
    };
}

FirmwareCallbacks::Callback FirmwareCallbacks::Wireless(Package donglePackage, bool clearMustUpdate) {
    return [package = std::move(donglePackage), clearMustUpdate](const DeviceProxy& proxy) {
        // One copy of the state serves both comparisons, so the dongle and controller versions
        // come from the same moment.
        const DeviceState state = proxy.GetDeviceState();
        auto info = std::make_shared<Models::FirmwareInfo>(*package);
        if (clearMustUpdate) info->mustUpdate = false;
        info->hasUpdate = VersionCheck::IsNeedToUpgrade(state.dongleVersion, info->Version);
        // The controller package is optional, and its flag is set apart from the dongle's: either
        // one can need an update alone.
        if (info->ControllerFirmware) {
            info->ControllerFirmware->hasUpdate =
                VersionCheck::IsNeedToUpgrade(state.firmwareVersion, info->ControllerFirmware->Version);
        }
        return info;
    };
}

// The callback exists but yields null, which FirmwareUpdateJob treats like a missing callback.
FirmwareCallbacks::Callback FirmwareCallbacks::None() {
    return [](const DeviceProxy&) { return std::shared_ptr<Models::FirmwareInfo>(); };
}

FirmwareCallbacks::Callback FirmwareCallbacks::Rowan(Package package) {
    return [package = std::move(package)](const DeviceProxy& proxy) -> std::shared_ptr<Models::FirmwareInfo> {
        const auto& device = *proxy.Device();
        if (device.HardwareVersionInfo().Minor == rowanUnservedHardwareMinor) return nullptr;
        // With firmware 2.9.9 there is no package; 3.1.0 gets one with mustUpdate set; 3.2.7 gets
        // one without it.
        if (VersionCheck::IsNeedToUpgrade(Architecture::Basic::Utils::GetFwVersion(device),
                                          rowanOldestUpdatableFirmware)) {
            return nullptr;
        }
        const std::string current = proxy.GetDeviceState().firmwareVersion;
        auto info = std::make_shared<Models::FirmwareInfo>(*package);
        info->hasUpdate = VersionCheck::IsNeedToUpgrade(current, info->Version);
        info->mustUpdate = VersionCheck::IsNeedToUpgrade(current, rowanMustUpdateBelow);
        return info;
    };
}

}  // namespace Dravin::Devices
