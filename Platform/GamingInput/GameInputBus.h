#pragma once

#include "Platform/ConnectedDevices.h"
#include "Platform/CurrentBackend.h"
#include "Platform/GamingInput/HidInterface.h"
#include "Platform/GamingInput/IGameInputBackend.h"
#include "Platform/GamingInput/RawGameController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Dravin::Platform::GamingInput {

class DeviceWatcher;

// The platform's lists of raw game controllers and HID interfaces, its static controller
// events and its running watchers. The backend reports changes from any thread; they are
// applied and raised in the order reported, one at a time, on the backend's event thread.
class GameInputBus {
public:
    static GameInputBus& Instance();

    RawGameControllerEvent Added;
    RawGameControllerEvent Removed;

    // Installs the backend whose controllers and interfaces the platform shows. A new
    // backend starts with none; null leaves the platform without any.
    void SetBackend(std::shared_ptr<IGameInputBackend> backend);

    void ReportControllerArrival(std::shared_ptr<RawGameController> controller);
    void ReportControllerRemoval(std::shared_ptr<RawGameController> controller);
    std::vector<std::shared_ptr<RawGameController>> Connected() const;

    void ReportInterfaceArrival(HidInterface hid);
    // The interface known as `previousId` now reads as `now` (a new product id among them).
    void ReportInterfaceUpdate(std::string previousId, HidInterface now);
    void ReportInterfaceRemoval(std::string id);

    // Asks the backend to watch, then reports the present interfaces the watcher selects
    // to it and keeps it informed while it lives.
    void StartWatcher(const std::shared_ptr<DeviceWatcher>& watcher);

private:
    std::vector<std::shared_ptr<DeviceWatcher>> watchersLocked();

    CurrentBackend<IGameInputBackend> backend_;
    mutable std::mutex mutex_;
    ConnectedDevices<IGameInputBackend, RawGameController> connected_{backend_, Added, Removed};
    std::vector<HidInterface> interfaces_;
    std::vector<std::weak_ptr<DeviceWatcher>> watchers_;
};

}  // namespace Dravin::Platform::GamingInput
