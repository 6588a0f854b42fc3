#pragma once

#include "Platform/GamingInput/DeviceInformationKind.h"

#include <memory>
#include <string>

namespace Dravin::Platform::GamingInput {

class DeviceWatcher;

// One device interface as a watcher reports its arrival.
struct DeviceInformation {
    std::string Id;
    DeviceInformationKind Kind = DeviceInformationKind::DeviceInterface;
    std::string Name;

    // A watcher of the device interfaces that `aqsFilter` selects, not started. Throws
    // std::invalid_argument for a filter the platform cannot read.
    static std::shared_ptr<DeviceWatcher> CreateWatcher(const std::string& aqsFilter);
};

// A change to, or the removal of, a device interface a watcher reported.
struct DeviceInformationUpdate {
    std::string Id;
    DeviceInformationKind Kind = DeviceInformationKind::DeviceInterface;
};

}  // namespace Dravin::Platform::GamingInput
