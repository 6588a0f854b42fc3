#pragma once

#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Devices::Catalogue {

// The catalogue: every controller model the program knows, made from the tables of
// CatalogueRows once, at first use (from any thread), and only read afterwards.
class Configuration {
public:
    // RowanPro, CedarPro, BirchProAir, RowanLite, Unsupported, Maple, Birch, RowanLitePlus,
    // BirchPro: the first match wins, so the order matters.
    static const std::vector<std::reference_wrapper<const Models::DeviceConfig>>& DeviceConfigs();

    // The first model with a mode of the device's vendor and product id, and its first such
    // mode; false with both null when there is none.
    static bool IsSupportedDevice(const Platform::Accessory::D4XDevice& device, const Models::DeviceConfig*& config,
                                  const Models::ModeConfig*& mode);
    // The first mode of an unsupported-controller model with these ids; false with null
    // when there is none.
    static bool TryGetUnsupportedDevice(std::int32_t vendorId, std::int32_t productId, const Models::ModeConfig*& mode);
};

}  // namespace Dravin::Devices::Catalogue
