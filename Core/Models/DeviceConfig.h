#pragma once

#include "Core/Models/ModeConfig.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Dravin::Devices {
class DeviceProxy;
struct ProxyPorts;
}  // namespace Dravin::Devices

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Models {

// One controller model of the catalogue. An absent text and an empty one mean the same
// to every reader, so both are empty here.
struct DeviceConfig {
    // Makes the model's proxy for a connected controller, given the controller, this
    // entry and the matched mode, which live as long as the process, and the ports the
    // proxy reaches the application through.
    using ProxyFactory = std::function<std::shared_ptr<Devices::DeviceProxy>(
        std::shared_ptr<Platform::Accessory::D4XDevice> device, const DeviceConfig& model, const ModeConfig& mode,
        const Devices::ProxyPorts& ports)>;

    std::string DeviceName;
    // The model code the page and the proxies key on.
    std::string ProductType;
    ProxyFactory Proxy;
    // In catalogue order.
    std::vector<ModeConfig> Modes;
    bool NoBattery = false;
    // The entry collects recognised but unsupported controllers.
    bool Unsupported = false;
    // Model-wide; a mode's own non-empty value comes first.
    std::string MinimumVersion;
    // Model-wide; a mode's own non-empty value comes first, and empty means no check.
    std::string CalibrationVersion;
};

}  // namespace Dravin::Models
