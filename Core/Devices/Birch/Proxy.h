#pragma once

#include "Core/Devices/OldFirmwareProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Dravin::Devices::Birch {

// The Birch controller, which has no firmware package. Its light is not read: a change
// the controller announces there is read back and dropped.
class Proxy : public OldFirmwareProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's catalogue entry, built at the catalogue's first use.
    static const Models::DeviceConfig& DeviceConfig();

    // A wired mode with the Birch key names and labels and no package.
    static Models::ModeConfig RowanSlimDefaultModeCofnig(std::int32_t vendorId, std::int32_t productId,
                                                         std::int32_t xinputProductId, std::string themeFolder);

protected:
    void LoadStartupProfiles() override;
    bool DropsChangesOf(ProfileNumber slot) const override;
};

}  // namespace Dravin::Devices::Birch
