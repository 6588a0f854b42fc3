#include "Core/Devices/BirchProAir/Proxy.h"

#include "Core/Devices/BirchProAir/GamepadStateParseService.h"

#include <utility>

namespace Dravin::Devices::BirchProAir {

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode)
    : Proxy(std::move(device), config, mode, nullptr) {}

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, std::unique_ptr<InputReportParser> oldFirmwareParser)
    : ModelProxy(std::move(device), config, mode, std::string(FamilyProductType),
                 std::make_unique<GamepadStateParseService>(), std::move(oldFirmwareParser)) {}

}  // namespace Dravin::Devices::BirchProAir
