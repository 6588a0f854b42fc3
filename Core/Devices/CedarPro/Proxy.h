#pragma once

#include "Core/Devices/PackageRow.h"
#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <memory>
#include <span>

namespace Dravin::Devices::CedarPro {

// The CedarPro controller (wired, with touch-pad keys). Its profiles are the CedarPro
// template's; the light profile goes to the page as the light parser's model, its image
// kept for the next save. No one-byte heartbeat at start.
class Proxy final : public ProfileProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's firmware package.
    static std::span<const PackageRow> Packages();
};

}  // namespace Dravin::Devices::CedarPro
