#pragma once

#include "Core/Devices/PackageRow.h"
#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <memory>
#include <span>

namespace Dravin::Devices::BirchProAir {

// The BirchProAir controller: the family's template as it is (Family). Its
// game profiles are the base template's; its light profile is a 21-byte image deep in the
// controller's light slot, shown to the page as the light parser's model.
class Proxy final : public ProfileProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's firmware package.
    static std::span<const PackageRow> Packages();
};

}  // namespace Dravin::Devices::BirchProAir
