#include "Core/Devices/Birch/Proxy.h"

#include "Core/Devices/Input/XBoxXControllerKeyParser.h"

#include <utility>

namespace Dravin::Devices::Birch {

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports)
    : OldFirmwareProxy(std::move(device), config, mode, ports, std::make_unique<XBoxXControllerKeyParser>(),
                       BirchProAir::Proxy::FamilyTemplate()) {}

void Proxy::LoadStartupProfiles() { LoadGameProfiles(); }

bool Proxy::DropsChangesOf(ProfileNumber slot) const { return slot == ProfileNumber::ProfileLight; }

}  // namespace Dravin::Devices::Birch
