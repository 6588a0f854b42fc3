/*
 * Builds the proxy on the family's template, with the light slot narrowed to a sleep setting, and
 * finds that setting's value among the loaded profiles.
 */
#include "Core/Devices/RowanLitePlus/Proxy.h"

#include "Core/Devices/BirchProAir/Family.h"
#include "Core/Devices/RowanLitePlus/SampleLightProfile.h"
#include "Core/Devices/RowanLitePlus/SleepSetting.h"

#include <utility>

namespace Dravin::Devices::RowanLitePlus {

namespace {

ProfileProxy::Template rowanLitePlusTemplate() {
    auto family = BirchProAir::Family::WithUnreadLight();
    // Goes to the front so that the sleep byte is read before the family's own startup profiles.
    family.StartupProfiles.insert(family.StartupProfiles.begin(), ProfileProxy::ProfileNumber::ProfileLight);
    family.Setting = std::make_unique<const SleepSetting>();
    return family;
}

}  // namespace

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports)
    : ProfileProxy(std::move(device), config, mode, ports, rowanLitePlusTemplate()) {}

std::int32_t Proxy::SleepTime() const {
    const auto profiles = Profiles();
    for (const auto& profile : profiles) {
        // The type identifies the profile SleepSetting made. Without one the result is 0, the same
        // as a stored 0.
        if (const auto* sleep = dynamic_cast<const SampleLightProfile*>(profile.get())) return sleep->SleepTime;
    }
    return 0;
}

}  // namespace Dravin::Devices::RowanLitePlus
