#pragma once

#include "Core/Devices/PackageRow.h"
#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <memory>
#include <span>

namespace Dravin::Devices::Rowan {

// The RowanLite controller, and the older Rowan served by the same proxy, of the
// BirchProAir family. Its firmware may be older than the catalogue's minimum; its light is
// not read.
class ProxyRowanLite final : public ProfileProxy {
public:
    ProxyRowanLite(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
                   const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's firmware packages: RowanLite's, and the older Rowan's with its own rule.
    static std::span<const PackageRow> Packages();
};

}  // namespace Dravin::Devices::Rowan
