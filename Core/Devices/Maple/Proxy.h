#pragma once

#include "Core/Devices/PackageRow.h"
#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <memory>
#include <span>

namespace Dravin::Devices::Maple {

// The Maple controller and its Surge edition, of the BirchProAir family; its firmware may
// be older than the catalogue's minimum. Its light is the base template's 511-byte image
// at the start of slot 32, read before the shift profile and shown to the page as it is;
// the page's light animation status goes to the controller.
class Proxy final : public ProfileProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's firmware packages: Maple's and the Surge edition's.
    static std::span<const PackageRow> Packages();
};

}  // namespace Dravin::Devices::Maple
