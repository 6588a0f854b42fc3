#pragma once

#include "Core/Devices/PackageRow.h"
#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <memory>
#include <span>

namespace Dravin::Devices::BirchPro {

// The BirchPro controller, wired and through its dongle. Its profiles are the BirchPro
// template's; the light profile goes to the page as the light parser's model, its image
// kept for the next save. A save's changed range is logged before it is written.
class Proxy final : public ProfileProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's firmware packages: the controller's and the dongle's.
    static std::span<const PackageRow> Packages();
};

}  // namespace Dravin::Devices::BirchPro
