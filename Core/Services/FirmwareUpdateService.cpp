#include "Core/Services/FirmwareUpdateService.h"

namespace Dravin::Services {

FirmwareUpdateService& FirmwareUpdateService::Instance() {
    static FirmwareUpdateService service;
    return service;
}

void FirmwareUpdateService::RefreshDevice(const std::shared_ptr<Platform::Accessory::D4XDevice>&) {}

}  // namespace Dravin::Services
