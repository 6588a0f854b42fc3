#pragma once

#include "Core/Devices/OldFirmwareProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Dravin::Devices::Rowan {

// The RowanLite controller, and the older Rowan served by the same proxy. Its light is not
// read: a change the controller announces there is read back and dropped.
class ProxyRowanLite : public OldFirmwareProxy {
public:
    ProxyRowanLite(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
                   const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's catalogue entry, built at the catalogue's first use.
    static const Models::DeviceConfig& DeviceConfig();

    // A wired mode of the model: its key names, labels and default mapping, and its
    // package, which must be updated below the model's minimum version.
    static Models::ModeConfig DefaultModeCofnig(std::int32_t vendorId, std::int32_t productId,
                                                std::int32_t xinputProductId, std::string themeFolder,
                                                std::string deviceName);

protected:
    void LoadStartupProfiles() override;
    bool DropsChangesOf(ProfileNumber slot) const override;
};

}  // namespace Dravin::Devices::Rowan
