#pragma once

#include "Core/Devices/Catalogue/ModelRow.h"
#include "Core/Devices/ProxyPorts.h"
#include "Core/Models/DeviceConfig.h"

#include <memory>
#include <utility>

namespace Dravin::Devices::Catalogue {

// The catalogue entry's maker of a model's proxy: `TProxy` built over the controller, the
// entry, the matched mode and the ports.
template <typename TProxy>
std::shared_ptr<DeviceProxy> MakeProxy(std::shared_ptr<Platform::Accessory::D4XDevice> device,
                                       const Models::DeviceConfig& entry, const Models::ModeConfig& mode,
                                       const ProxyPorts& ports) {
    return std::make_shared<TProxy>(std::move(device), entry, mode, ports);
}

// A model row's proxy: `TProxy`'s maker, and its packages where it has a static Packages().
template <typename TProxy>
constexpr ProxyKind ProxyOf() {
    if constexpr (requires { TProxy::Packages(); }) {
        return {&MakeProxy<TProxy>, &TProxy::Packages};
    } else {
        return {&MakeProxy<TProxy>, nullptr};
    }
}

}  // namespace Dravin::Devices::Catalogue
