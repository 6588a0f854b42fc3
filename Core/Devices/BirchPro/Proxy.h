#pragma once

#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Dravin::Devices::BirchPro {

// The BirchPro controller, wired and through its dongle. Its profiles are the BirchPro
// template's; the light profile goes to the page as the light parser's model, its image
// kept for the next save. A save's changed range is logged before it is written.
class Proxy : public ProfileProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's catalogue entry, built at the catalogue's first use.
    static const Models::DeviceConfig& DeviceConfig();

protected:
    void OnSaveWrite(const Profile::CompareInfo& changed) override;
};

}  // namespace Dravin::Devices::BirchPro
