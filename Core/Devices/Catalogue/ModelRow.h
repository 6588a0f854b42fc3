#pragma once

#include "Core/Devices/PackageRow.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <memory>
#include <span>
#include <string_view>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}
namespace Dravin::Devices {
class DeviceProxy;
struct ProxyPorts;
}  // namespace Dravin::Devices

namespace Dravin::Devices::Catalogue {

// One controller model in the catalogue's table of models (CatalogueRows); its modes are
// the rows of the table of modes that name it.
struct ModelRow {
    using ProxyMaker = std::shared_ptr<DeviceProxy> (*)(std::shared_ptr<Platform::Accessory::D4XDevice> device,
                                                        const Models::DeviceConfig& model,
                                                        const Models::ModeConfig& mode, const ProxyPorts& ports);
    using PackageList = std::span<const PackageRow> (*)();

    std::string_view ProductType;
    std::string_view DeviceName;
    // Makes the model's proxy (MakeProxy of ProxyFactory.h).
    ProxyMaker Proxy;
    // The model's own packages; null for a model without any.
    PackageList Packages;
    bool NoBattery;
    std::string_view MinimumVersion = {};
    std::string_view CalibrationVersion = {};
    // The entry of the built-in list of recognised but unsupported controllers, whose
    // modes are the list's.
    bool Unsupported = false;
};

}  // namespace Dravin::Devices::Catalogue
