#pragma once

#include "Core/Services/InstanceIdMap.h"

namespace Dravin::Devices {
class DeviceProxy;
}

namespace Dravin::Services {

// The connected controllers' proxies by instance id.
using DeviceProxyMap = InstanceIdMap<Devices::DeviceProxy>;

}  // namespace Dravin::Services
