#pragma once

#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Dravin::Devices::CedarPro {

// The CedarPro controller (wired, with touch-pad keys). Its profiles are the CedarPro
// template's; the light profile goes to the page as the light parser's model, its image
// kept for the next save. No one-byte heartbeat at start.
class Proxy : public ProfileProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's catalogue entry, built at the catalogue's first use.
    static const Models::DeviceConfig& DeviceConfig();

protected:
    std::string CurrentProfileLine(std::int32_t heldIndex, std::int32_t currentIndex) const override;
};

}  // namespace Dravin::Devices::CedarPro
