#include "Core/Devices/RowanPro/Proxy.h"

#include "Core/Services/GamepadStateParseService.h"

#include <utility>

namespace Dravin::Devices::RowanPro {

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode)
    : ModelProxy(std::move(device), config, mode, "RowanPro", std::make_unique<Services::GamepadStateParseService>()) {}

}  // namespace Dravin::Devices::RowanPro
