#include "Core/Services/XInputDeviceService.h"

#include "Core/Architecture/Basic/Utils.h"

namespace Dravin::Services {

void XInputDeviceService::Init() {
    if (Architecture::Basic::Utils::IsInXbox()) return;
    // No game-controller watch is attached yet; the device layer attaches it here.
}

}  // namespace Dravin::Services
