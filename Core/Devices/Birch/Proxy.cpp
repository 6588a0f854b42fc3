#include "Core/Devices/Birch/Proxy.h"

#include "Core/Devices/XBoxXControllerKeyParser.h"

#include <utility>

namespace Dravin::Devices::Birch {

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode)
    : OldFirmwareProxy(std::move(device), config, mode, std::make_unique<XBoxXControllerKeyParser>(),
                       BirchProAir::Proxy::FamilyTemplate()) {}

void Proxy::LoadStartupProfiles() { LoadGameProfiles(); }

Architecture::Async::Task<bool> Proxy::DealProfileChangeReadProfileAck(Packet packet) {
    if (packet.ProfileIndex == static_cast<std::int32_t>(ProfileNumber::ProfileLight)) {
        return Architecture::Async::Task<bool>::FromResult(true);
    }
    return OldFirmwareProxy::DealProfileChangeReadProfileAck(std::move(packet));
}

}  // namespace Dravin::Devices::Birch
