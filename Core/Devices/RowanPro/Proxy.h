#pragma once

#include "Core/Devices/PackageRow.h"
#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <memory>
#include <span>

namespace Dravin::Devices::RowanPro {

// The RowanPro controller: twelve editions, each wired and through its dongle. Its profiles
// are the base template's; the light profile goes to the page as its image.
class Proxy final : public ProfileProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's firmware packages: each edition family's controller and dongle package.
    static std::span<const PackageRow> Packages();
};

}  // namespace Dravin::Devices::RowanPro
