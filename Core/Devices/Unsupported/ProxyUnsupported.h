#pragma once

#include "Core/Devices/DeviceProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <memory>

namespace Dravin::Devices::Unsupported {

// A recognised controller the program does not support: the page is told of it, the
// controller is sent nothing.
class ProxyUnsupported final : public DeviceProxy {
public:
    ProxyUnsupported(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
                     const Models::ModeConfig& mode, const ProxyPorts& ports);

    // Only marks the proxy loaded.
    void Initialization() override;
    void LoadAllProfiles() override {}
    void SwitchProfile(Object) override {}
    void SaveProfile(Object) override {}
    void Vibrate(Object) override {}
    void Identify() override {}
    void Calibrate(Object) override {}
    void RequestToUpdate() override {}
    void RequestSelectFileToUpdate() override {}
};

}  // namespace Dravin::Devices::Unsupported
