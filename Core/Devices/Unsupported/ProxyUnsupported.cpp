/*
 * Hands its arguments to DeviceProxy and, on initialization, just clears the loading flag. Nothing
 * is loaded first, so the page does not wait for profiles that never come.
 */
#include "Core/Devices/Unsupported/ProxyUnsupported.h"

#include <utility>

namespace Dravin::Devices::Unsupported {

ProxyUnsupported::ProxyUnsupported(std::shared_ptr<Platform::Accessory::D4XDevice> device,
                                   const Models::DeviceConfig& config, const Models::ModeConfig& mode,
                                   const ProxyPorts& ports)
    : DeviceProxy(std::move(device), config, mode, ports) {}

void ProxyUnsupported::Initialization() {
    UpdateDeviceState([](Devices::DeviceState& state) { state.isLoading = false; });
}

}  // namespace Dravin::Devices::Unsupported
