#pragma once

#include "Core/Devices/PackageRow.h"
#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Dravin::Devices::RowanLitePlus {

// The RowanLitePlus controller, of the BirchProAir family; its firmware may be older than
// the catalogue's minimum. Of its light only the sleep byte is read, at start, and shown to
// the page as a small light profile; a save of it writes that byte alone, and a change the
// controller announces there is read back and dropped.
class Proxy final : public ProfileProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's firmware package.
    static std::span<const PackageRow> Packages();

    // Slot 32 writes the sleep byte, whatever the controller holds; the others as the family.
    void SaveProfile(Object payload) override;

    // Queues the read of the sleep byte (04 20 01 F7 01).
    void LoadLightProfile();
    // The sleep value last read from the controller.
    std::int32_t SleepTime() const;

private:
    // The sleep byte, then profiles 1 to 5.
    void LoadStartupProfiles() override;
    void OnDeviceMessage(const std::vector<std::uint8_t>& data) override;
    // Takes the answer to the sleep read, and acknowledges it; false for any other message.
    bool ResolveLightProfile(const std::vector<std::uint8_t>& data);

    // Guarded by the proxy's lock.
    std::int32_t sleepTime_ = 0;
};

}  // namespace Dravin::Devices::RowanLitePlus
