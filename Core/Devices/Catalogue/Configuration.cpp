/*
 * Builds the list of controller models from the static tables on first use and answers lookups by
 * vendor and product id. Each model row becomes one entry with its modes, either from the table of
 * modes or, for the Unsupported model, from the built-in list. Both lookups scan the finished list
 * in order and hand out pointers into it, which stay valid because the list is never changed after
 * it is built.
 */
#include "Core/Devices/Catalogue/Configuration.h"

#include "Core/Devices/Catalogue/CatalogueRows.h"
#include "Core/Devices/Catalogue/ModelPackages.h"
#include "Core/Devices/Catalogue/UnsupportedDeviceConfigLoader.h"
#include "Platform/Accessory/D4XDevice.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Dravin::Devices::Catalogue {

namespace {

const Models::ModeConfig* firstModeWithIds(const Models::DeviceConfig& config, std::int32_t vendorId,
                                           std::int32_t productId) {
    for (const auto& mode : config.Modes) {
        if (mode.Vid == vendorId && mode.Pid == productId) return &mode;
    }
    return nullptr;
}

Models::DeviceConfig catalogueEntry(const ModelRow& row) {
    Models::DeviceConfig model;
    model.DeviceName = row.DeviceName;
    model.ProductType = row.ProductType;
    model.Proxy = row.Proxy.Make;
    model.NoBattery = row.NoBattery;
    model.Unsupported = row.Unsupported;
    model.MinimumVersion = row.MinimumVersion;
    model.CalibrationVersion = row.CalibrationVersion;
    // The list's modes replace the table's here, so mode rows naming this model and packages of
    // its proxy would be ignored.
    if (row.Unsupported) {
        model.Modes = UnsupportedDeviceConfigLoader::LoadModes();
        return model;
    }
    // This may go out of scope when the entry is done: the callbacks made from it share ownership
    // of the package records they need.
    const ModelPackages packages(row.Proxy.Packages ? row.Proxy.Packages() : std::span<const PackageRow>());
    for (const ModeRow& mode : CatalogueRows::Modes()) {
        if (mode.Model == row.ProductType) model.Modes.push_back(mode.ToMode(row, packages));
    }
    return model;
}

// A fault in the built-in list escapes here, so the catalogue cannot be built at all; the
// next use tries again and fails the same way.
const std::vector<Models::DeviceConfig>& catalogueEntries() {
    // Making the list inside a static's initialiser lets one thread build it while others wait,
    // and an exception leaves it unmade.
    static const std::vector<Models::DeviceConfig> entries = [] {
        std::vector<Models::DeviceConfig> made;
        for (const ModelRow& row : CatalogueRows::Models()) made.push_back(catalogueEntry(row));
        return made;
    }();
    return entries;
}

}  // namespace

const std::vector<std::reference_wrapper<const Models::DeviceConfig>>& Configuration::DeviceConfigs() {
    // These refer to the elements of the static vector above, which must never grow or be
    // reordered.
    static const std::vector<std::reference_wrapper<const Models::DeviceConfig>> configs(catalogueEntries().begin(),
                                                                                         catalogueEntries().end());
    return configs;
}

// True for a device of the Unsupported model as well, so a caller has to look at the Unsupported
// flag of config to tell it apart.
bool Configuration::IsSupportedDevice(const Platform::Accessory::D4XDevice& device, const Models::DeviceConfig*& config,
                                      const Models::ModeConfig*& mode) {
    const std::int32_t vendorId = device.HardwareVendorId();
    const std::int32_t productId = device.HardwareProductId();
    for (const Models::DeviceConfig& candidate : DeviceConfigs()) {
        if (const auto* found = firstModeWithIds(candidate, vendorId, productId)) {
            config = &candidate;
            mode = found;
            return true;
        }
    }
    config = nullptr;
    mode = nullptr;
    return false;
}

bool Configuration::TryGetUnsupportedDevice(std::int32_t vendorId, std::int32_t productId,
                                            const Models::ModeConfig*& mode) {
    for (const Models::DeviceConfig& candidate : DeviceConfigs()) {
        // Skipping the other models means an id they share with the built-in list is still found
        // here, even where IsSupportedDevice would stop at an earlier model.
        if (!candidate.Unsupported) continue;
        if (const auto* found = firstModeWithIds(candidate, vendorId, productId)) {
            mode = found;
            return true;
        }
    }
    mode = nullptr;
    return false;
}

}  // namespace Dravin::Devices::Catalogue
