#pragma once

#include "Platform/Accessory/D4XDevice.h"
#include "Platform/Accessory/D4XDeviceAddedEvent.h"
#include "Platform/Accessory/IAccessoryBackend.h"
#include "Platform/ConnectedDevices.h"
#include "Platform/CurrentBackend.h"

#include <functional>
#include <memory>
#include <vector>

namespace Dravin::Platform::Accessory {

// The accessory component's list of connected controllers and its static events. The
// backend reports arrivals and removals from any thread; they are raised in the order
// reported, one at a time, on the backend's event thread.
class D4XDeviceBus {
public:
    static D4XDeviceBus& Instance();

    D4XDeviceAddedEvent Added{*this};
    D4XDeviceRemovedEvent Removed;

    // Installs the backend whose controllers the component serves. A new backend starts
    // with none connected; null leaves the component without controllers.
    void SetBackend(std::shared_ptr<IAccessoryBackend> backend);

    void ReportArrival(std::shared_ptr<D4XDevice> device);
    void ReportRemoval(std::shared_ptr<D4XDevice> device);

    std::vector<std::shared_ptr<D4XDevice>> Connected() const;
    // Tells the backend that a new arrival handler has had its replay.
    void ReportArrivalHandlerAttached();

    // Runs `job` on the component's event thread in turn; at once with no backend, when
    // nothing can be connected.
    void Post(std::function<void()> job);

private:
    CurrentBackend<IAccessoryBackend> backend_;
    ConnectedDevices<IAccessoryBackend, D4XDevice, D4XDeviceAddedEvent> connected_{backend_, Added, Removed};
};

}  // namespace Dravin::Platform::Accessory
