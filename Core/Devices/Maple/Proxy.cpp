/*
 * Builds the model's template from the family's old-firmware template by replacing its commander,
 * light slot, start-up reads and light settings, then hands it to ProfileProxy, which does the
 * work.
 */
#include "Core/Devices/Maple/Proxy.h"

#include "Core/Devices/BirchProAir/Family.h"
#include "Core/Devices/RawLightSlot.h"
#include "Core/Profile/Templates/Maple/Commander.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"

#include <utility>

namespace Dravin::Devices::Maple {

namespace {

ProfileProxy::Template mapleTemplate() {
    using ProfileNumber = ProfileProxy::ProfileNumber;
    auto family = BirchProAir::Family::WithOldFirmwareRule();
    family.Commander = std::make_unique<const Profile::Templates::Maple::Commander>();
    family.Light = std::make_unique<const RawLightSlot<Profile::Templates::Spruce::RgbProfileInfo>>();
    // With 0 the controller's offsets in the light slot equal those of the cached image, so
    // answers and change notices need no shift.
    family.LightOffset = 0;
    family.StartupProfiles = {ProfileNumber::Profile1, ProfileNumber::Profile2,     ProfileNumber::Profile3,
                              ProfileNumber::Profile4, ProfileNumber::ProfileLight, ProfileNumber::ProfileShift};
    family.TakesLightStatus = true;
    return family;
}

}  // namespace

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports)
    : ProfileProxy(std::move(device), config, mode, ports, mapleTemplate()) {}

}  // namespace Dravin::Devices::Maple
