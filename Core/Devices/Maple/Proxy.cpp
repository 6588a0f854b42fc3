#include "Core/Devices/Maple/Proxy.h"

#include "Core/Devices/XBoxXControllerKeyParser.h"

#include <utility>

namespace Dravin::Devices::Maple {

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode)
    : BirchProAir::Proxy(std::move(device), config, mode, std::make_unique<XBoxXControllerKeyParser>()) {}

}  // namespace Dravin::Devices::Maple
