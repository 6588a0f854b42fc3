#include "Core/Devices/CedarPro/Proxy.h"

#include "Core/Devices/CedarPro/GamepadStateParseService.h"

#include <utility>

namespace Dravin::Devices::CedarPro {

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode)
    : ModelProxy(std::move(device), config, mode, "CedarPro", std::make_unique<GamepadStateParseService>()) {}

}  // namespace Dravin::Devices::CedarPro
