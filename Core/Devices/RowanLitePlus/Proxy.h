#pragma once

#include "Core/Devices/PackageRow.h"
#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Dravin::Devices::RowanLitePlus {

// The RowanLitePlus controller, of the BirchProAir family; its firmware may be older than
// the catalogue's minimum. Of its light only the sleep byte is read, first at start, and
// shown to the page as a small light profile; a save of it writes that byte alone, and a
// change the controller announces there is read back and dropped.
class Proxy final : public ProfileProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's firmware package.
    static std::span<const PackageRow> Packages();

    // The sleep value last read from the controller.
    std::int32_t SleepTime() const;
};

}  // namespace Dravin::Devices::RowanLitePlus
