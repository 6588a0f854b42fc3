#pragma once

#include "Core/Devices/BirchProAir/Proxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Dravin::Devices::Maple {

// The Maple controller and its Surge edition.
class Proxy : public BirchProAir::Proxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode);

    // The model's catalogue entry, built at the catalogue's first use.
    static const Models::DeviceConfig& DeviceConfig();
};

}  // namespace Dravin::Devices::Maple
