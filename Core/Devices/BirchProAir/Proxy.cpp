/*
 * Builds the BirchProAir proxy from the common ProfileProxy and the family's base template,
 * without the old firmware or unread light rules.
 */
#include "Core/Devices/BirchProAir/Proxy.h"

#include "Core/Devices/BirchProAir/Family.h"

#include <utility>

namespace Dravin::Devices::BirchProAir {

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports)
    : ProfileProxy(std::move(device), config, mode, ports, Family::Template()) {}

}  // namespace Dravin::Devices::BirchProAir
