#pragma once

#include "Core/Devices/BirchProAir/Proxy.h"
#include "Core/Devices/Input/InputReportParser.h"
#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <chrono>
#include <memory>
#include <string>

namespace Dravin::Devices {

// The models of the BirchProAir family whose firmware may be older than the catalogue's
// minimum (Birch, RowanLite, RowanLitePlus, Maple). Such a controller is read no further:
// the page hears of its version and of an empty profile set, and its 32-byte reports are
// its input. A model adds its start-up reads and its light handling.
class OldFirmwareProxy : public BirchProAir::Proxy {
public:
    // How long an old controller's start waits before the page hears it has loaded.
    static constexpr std::chrono::milliseconds OldFirmwareStartDelay{500};

    // The model's start-up reads, or the old-firmware start.
    void LoadAllProfiles() override;
    // The mode's minimum version, else the model's own entry's; empty for none.
    std::string MinimumVersion() const;

protected:
    OldFirmwareProxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
                     const Models::ModeConfig& mode, const ProxyPorts& ports,
                     std::unique_ptr<InputReportParser> oldFirmwareParser,
                     ProfileProxy::Template profileTemplate);

    // Against the mode's calibration version, else the model's own entry's.
    bool IsNeedToCalibrate() const override;

    // Profiles 1 to 5, for the models that read no light at start.
    void LoadGameProfiles();

private:
    // The page hears the version, then, a while later, the empty profile set.
    static Task oldFirmwareStart(std::shared_ptr<OldFirmwareProxy> self);
};

}  // namespace Dravin::Devices
