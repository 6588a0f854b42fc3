#pragma once

#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <memory>

namespace Dravin::Devices::Birch {

// The Birch controller, of the BirchProAir family, which has no firmware package. Its
// firmware may be older than the catalogue's minimum; its light is not read.
class Proxy final : public ProfileProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);
};

}  // namespace Dravin::Devices::Birch
