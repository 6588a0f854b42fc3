/*
 * Builds the Birch proxy from the common ProfileProxy and the BirchProAir family's template, in
 * its variant that does not read the light.
 */
#include "Core/Devices/Birch/Proxy.h"

#include "Core/Devices/BirchProAir/Family.h"

#include <utility>

namespace Dravin::Devices::Birch {

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports)
    : ProfileProxy(std::move(device), config, mode, ports, BirchProAir::Family::WithUnreadLight()) {}

}  // namespace Dravin::Devices::Birch
