#pragma once

#include "Core/Devices/IApplicationLink.h"
#include "Core/Devices/IFirmwareUpdater.h"

namespace Dravin::Devices {

// The two ports a device proxy reaches the application through, handed in by the device
// service that makes it. Both outlive every proxy.
struct ProxyPorts {
    IApplicationLink& Application;
    IFirmwareUpdater& Firmware;
};

}  // namespace Dravin::Devices
