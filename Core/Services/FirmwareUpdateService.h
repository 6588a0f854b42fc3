#pragma once

#include <memory>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Services {

// Firmware updates of the connected controllers.
//
// For now it only takes note of arriving controllers: the update itself and the moving of
// an update over to a controller that comes back are built with the firmware-update work.
class FirmwareUpdateService {
public:
    // The process's service, made at the first call.
    static FirmwareUpdateService& Instance();

    // Called by every new proxy, so that an update in progress can go on over a controller
    // that comes back under a new instance id. Does nothing yet.
    void RefreshDevice(const std::shared_ptr<Platform::Accessory::D4XDevice>& device);
};

}  // namespace Dravin::Services
