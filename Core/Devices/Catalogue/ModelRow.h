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

// What the catalogue takes of a model's proxy type (ProxyOf of ProxyFactory.h): the maker
// of its proxies and its packages.
struct ProxyKind {
    using Maker = std::shared_ptr<DeviceProxy> (*)(std::shared_ptr<Platform::Accessory::D4XDevice> device,
                                                   const Models::DeviceConfig& model, const Models::ModeConfig& mode,
                                                   const ProxyPorts& ports);
    using PackageList = std::span<const PackageRow> (*)();

    Maker Make;
    // Null for a model without packages.
    PackageList Packages;
};

// One controller model in the catalogue's table of models (CatalogueRows); its modes are
// the rows of the table of modes that name it.
struct ModelRow {
    std::string_view ProductType;
    std::string_view DeviceName;
    ProxyKind Proxy;
    bool NoBattery;
    std::string_view MinimumVersion = {};
    std::string_view CalibrationVersion = {};
    // The entry of the built-in list of recognised but unsupported controllers, whose
    // modes are the list's.
    bool Unsupported = false;
    // The simulator plays the model: its table of controllers has one of this name.
    bool Simulated = true;
};

}  // namespace Dravin::Devices::Catalogue
