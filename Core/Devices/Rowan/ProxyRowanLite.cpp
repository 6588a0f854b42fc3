/*
 * Sets the proxy up with the BirchProAir family's template and its own key parser, and loads only
 * game profiles at start.
 */
#include "Core/Devices/Rowan/ProxyRowanLite.h"

#include "Core/Devices/Input/XBoxXControllerKeyParser.h"

#include <utility>

namespace Dravin::Devices::Rowan {

ProxyRowanLite::ProxyRowanLite(std::shared_ptr<Platform::Accessory::D4XDevice> device,
                               const Models::DeviceConfig& config, const Models::ModeConfig& mode, const ProxyPorts& ports)
    : OldFirmwareProxy(std::move(device), config, mode, ports, std::make_unique<XBoxXControllerKeyParser>(),
                       BirchProAir::Proxy::FamilyTemplate()) {}

void ProxyRowanLite::LoadStartupProfiles() { LoadGameProfiles(); }

// The light slot is not read on this controller, so a change announced there has no loaded profile
// to refresh.
bool ProxyRowanLite::DropsChangesOf(ProfileNumber slot) const { return slot == ProfileNumber::ProfileLight; }

}  // namespace Dravin::Devices::Rowan
