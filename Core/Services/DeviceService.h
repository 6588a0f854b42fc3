#pragma once

#include "Core/Services/DeviceProxyMap.h"

namespace Dravin::Services {

// Controller discovery and the map of connected controllers.
//
// For now it holds the empty map only: discovery, the command queue's device-removal
// notice and the proxies come with the device layer.
class DeviceService {
public:
    DeviceService() = default;
    virtual ~DeviceService() = default;
    DeviceService(const DeviceService&) = delete;
    DeviceService& operator=(const DeviceService&) = delete;

    // Starts discovery: attaches to the accessory component's device events and returns.
    // Called once per process; a failure reaches the caller.
    virtual void Init();

    DeviceProxyMap& DeviceProxies() { return deviceProxies_; }
    const DeviceProxyMap& DeviceProxies() const { return deviceProxies_; }

private:
    DeviceProxyMap deviceProxies_;
};

}  // namespace Dravin::Services
