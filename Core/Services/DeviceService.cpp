#include "Core/Services/DeviceService.h"

namespace Dravin::Services {

void DeviceService::Init() {
    // No discovery source is attached yet; the device layer attaches the accessory events.
}

}  // namespace Dravin::Services
