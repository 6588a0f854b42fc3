#pragma once

#include "Core/Architecture/Async/Task.h"

namespace Dravin::Devices {

// One connected controller, from its arrival to its removal; each controller family's
// proxy derives from it.
class DeviceProxy {
public:
    virtual ~DeviceProxy() = default;

    // Writes the controller and its profiles into the log as one entry; completes once it
    // is written. Safe on a proxy that is being taken out.
    virtual Architecture::Async::Task<> GenerateLog() = 0;
};

}  // namespace Dravin::Devices
