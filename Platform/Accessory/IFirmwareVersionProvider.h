#pragma once

#include "Platform/Accessory/GameControllerVersionInfo.h"

namespace Dravin::Platform::Accessory {

// What a connected controller offers about its firmware version. Reading it asks the
// controller and can fail (the controller is gone, the component refuses); the failure
// is thrown to the caller.
class IFirmwareVersionProvider {
public:
    virtual ~IFirmwareVersionProvider() = default;

    virtual GameControllerVersionInfo FirmwareVersionInfo() const = 0;
};

}  // namespace Dravin::Platform::Accessory
