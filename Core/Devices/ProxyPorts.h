#pragma once

#include "Core/Devices/IApplicationLink.h"
#include "Core/Devices/IFirmwareUpdater.h"
#include "Core/Profile/ICommandQueue.h"

namespace Dravin::Devices {

// The ports a device proxy reaches the application through, handed in by the device
// service that makes it. All outlive every proxy.
struct ProxyPorts {
    IApplicationLink& Application;
    IFirmwareUpdater& Firmware;
    Profile::ICommandQueue& Queue;
};

}  // namespace Dravin::Devices
