#pragma once

#include "Core/Models/FirmwareInfo.h"
#include "Core/Models/UpdateType.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Dravin::Devices {

// A firmware package of the catalogue: made once while the catalogue is built and never
// changed; the firmware callbacks hand out copies with their own flags.
class PackageRecord {
public:
    using Package = std::shared_ptr<const Models::FirmwareInfo>;

    // Its version comes from the file name.
    static Package Create(std::string fwPath, Models::UpdateType updateType, std::string identifier,
                          std::int32_t estimatedDuration);
    // A dongle package, with the package of the controller behind the dongle.
    static Package Create(std::string fwPath, Models::UpdateType updateType, std::string identifier,
                          std::int32_t estimatedDuration, const Models::FirmwareInfo& controllerFirmware);
};

}  // namespace Dravin::Devices
