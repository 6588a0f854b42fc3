#pragma once

#include "Core/Devices/ModelProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Dravin::Devices::CedarPro {

// The CedarPro controller (wired, with touch-pad keys).
class Proxy : public ModelProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode);

    // The model's catalogue entry, built at the catalogue's first use.
    static const Models::DeviceConfig& DeviceConfig();
};

}  // namespace Dravin::Devices::CedarPro
