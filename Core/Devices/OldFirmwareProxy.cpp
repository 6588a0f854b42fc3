/*
 * Decides at load time whether a controller runs firmware below the minimum version. A recent one
 * takes the base proxy's normal loading. For an older one the 32-byte reports are switched on, the
 * state is filled in by hand, and a coroutine tells the page the properties, waits, clears
 * isLoading and announces the profiles.
 */
#include "Core/Devices/OldFirmwareProxy.h"

#include "Core/Devices/VersionCheck.h"
#include "Core/Environment/Utils.h"
#include "Platform/Accessory/D4XDevice.h"

#include <utility>

namespace Dravin::Devices {

OldFirmwareProxy::OldFirmwareProxy(std::shared_ptr<Platform::Accessory::D4XDevice> device,
                                   const Models::DeviceConfig& config, const Models::ModeConfig& mode,
                                   const ProxyPorts& ports, std::unique_ptr<InputReportParser> oldFirmwareParser,
                                   ProfileProxy::Template profileTemplate)
    : BirchProAir::Proxy(std::move(device), config, mode, ports, std::move(profileTemplate),
                         std::move(oldFirmwareParser)) {}

std::string OldFirmwareProxy::MinimumVersion() const {
    return ModeConfig().MinimumVersion.empty() ? Config().MinimumVersion : ModeConfig().MinimumVersion;
}

void OldFirmwareProxy::LoadAllProfiles() {
    const std::string minimum = MinimumVersion();
    const std::string firmware = Architecture::Basic::Utils::GetFwVersion(*Device());
    // An empty minimum decides at once, and no versions are compared.
    if (minimum.empty() || !VersionCheck::IsNeedToUpgrade(firmware, minimum)) {
        BirchProAir::Proxy::LoadAllProfiles();
        return;
    }
    // Set before anything waits, so the controller's 32-byte reports are taken from now on.
    SetOldFirmware();
    UpdateDeviceState([&](DeviceState& state) {
        state.firmwareVersion = firmware;
        state.dongleVersion.clear();
        state.currentProfileIndex = 1;
    });
    // Not awaited: LoadAllProfiles returns while the page is still being told. The shared pointer
    // keeps the proxy alive through the pause.
    oldFirmwareStart(std::static_pointer_cast<OldFirmwareProxy>(shared_from_this()));
}

OldFirmwareProxy::Task OldFirmwareProxy::oldFirmwareStart(std::shared_ptr<OldFirmwareProxy> self) {
    // The callback marks the package as one that must be installed.
    auto shown = self->DispatchToPage("updateDeviceProperties", Object(self->PropertiesPayload()));
    co_await shown;
    auto pause = Task::Delay(OldFirmwareStartDelay);
    co_await pause;
    // A controller unplugged meanwhile is not announced as loaded.
    if (self->IsDisposed()) co_return;
    // Cleared before GetDeviceState is called below, so the announced state no longer says
    // loading.
    self->UpdateDeviceState([](DeviceState& state) { state.isLoading = false; });
    auto loaded =
        self->AnnounceProfilesLoaded(Object(LoadedPayload(self->DeviceId(), self->Profiles(), self->GetDeviceState())));
    co_await loaded;
}

void OldFirmwareProxy::LoadGameProfiles() {
    for (const auto profile : {ProfileNumber::Profile1, ProfileNumber::Profile2, ProfileNumber::Profile3,
                               ProfileNumber::Profile4, ProfileNumber::ProfileShift}) {
        LoadProfile(profile);
    }
}

bool OldFirmwareProxy::IsNeedToCalibrate() const {
    const std::string& version =
        ModeConfig().CalibrationVersion.empty() ? Config().CalibrationVersion : ModeConfig().CalibrationVersion;
    // The version compared is the one in the device state, so the answer can change once the state
    // takes another version.
    return !version.empty() && VersionCheck::IsNeedToUpgrade(GetDeviceState().firmwareVersion, version);
}

}  // namespace Dravin::Devices
