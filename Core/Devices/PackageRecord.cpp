/*
 * Makes shared firmware packages. Identifier and duration are filled in while the object can still
 * be changed; it is then returned as a pointer to const, through which holders can only read. The
 * second overload also hands the controller's package to the constructor.
 */
#include "Core/Devices/PackageRecord.h"

#include <utility>

namespace Dravin::Devices {

PackageRecord::Package PackageRecord::Create(std::string fwPath, Models::UpdateType updateType, std::string identifier,
                                             std::int32_t estimatedDuration) {
    auto package = std::make_shared<Models::FirmwareInfo>(std::move(fwPath), updateType);
    package->Identifier = std::move(identifier);
    package->EstimatedDuration = estimatedDuration;
    return package;
}

PackageRecord::Package PackageRecord::Create(std::string fwPath, Models::UpdateType updateType, std::string identifier,
                                             std::int32_t estimatedDuration,
                                             const Models::FirmwareInfo& controllerFirmware) {
    auto package = std::make_shared<Models::FirmwareInfo>(std::move(fwPath), updateType, controllerFirmware);
    package->Identifier = std::move(identifier);
    package->EstimatedDuration = estimatedDuration;
    return package;
}

}  // namespace Dravin::Devices
