#pragma once

#include "Core/Devices/OldFirmwareProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <memory>

namespace Dravin::Devices::Maple {

// The Maple controller and its Surge edition: the base template's 511-byte light image at
// the start of slot 32, shown to the page as it is, and the page's light animation status.
class Proxy : public OldFirmwareProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's catalogue entry, built at the catalogue's first use.
    static const Models::DeviceConfig& DeviceConfig();

    // 0D, 1 while the page plays the animation else 0, the frame's low byte; at once.
    void setLightStatus(Object payload) override;

protected:
    // Profiles 1 to 4, the light, then shift.
    void LoadStartupProfiles() override;
};

}  // namespace Dravin::Devices::Maple
