/*
 * Gathers the models' catalogue entries into one ordered list and finds the entry and mode that a
 * vendor and product id belong to. Searches run from the front and stop at the first match, so the
 * list order decides if two models share an id pair. Entries are referred to and not copied, so
 * the pointers handed out lead into the models' own entries.
 */
#include "Core/Devices/Configuration.h"

#include "Core/Devices/Birch/Proxy.h"
#include "Core/Devices/BirchPro/Proxy.h"
#include "Core/Devices/BirchProAir/Proxy.h"
#include "Core/Devices/CedarPro/Proxy.h"
#include "Core/Devices/Maple/Proxy.h"
#include "Core/Devices/Rowan/ProxyRowanLite.h"
#include "Core/Devices/RowanLitePlus/Proxy.h"
#include "Core/Devices/RowanPro/Proxy.h"
#include "Core/Devices/Unsupported/ProxyUnsupported.h"
#include "Platform/Accessory/D4XDevice.h"

namespace Dravin::Devices {

namespace {

// Both ids must match; the pointer leads into config.Modes and holds as long as that list is
// unchanged.
const Models::ModeConfig* firstModeWithIds(const Models::DeviceConfig& config, std::int32_t vendorId,
                                           std::int32_t productId) {
    for (const auto& mode : config.Modes) {
        if (mode.Vid == vendorId && mode.Pid == productId) return &mode;
    }
    return nullptr;
}

}  // namespace

// Threads that arrive during the first build wait for it; afterwards the list is only read.
const std::vector<std::reference_wrapper<const Models::DeviceConfig>>& Configuration::DeviceConfigs() {
    // Each model builds its entry on first use, in this order; a model that fails leaves
    // the list unbuilt, and the next use tries again and fails the same way.
    static const std::vector<std::reference_wrapper<const Models::DeviceConfig>> configs{
        RowanPro::Proxy::DeviceConfig(),    CedarPro::Proxy::DeviceConfig(),
        BirchProAir::Proxy::DeviceConfig(), Rowan::ProxyRowanLite::DeviceConfig(),
        Unsupported::ProxyUnsupported::DeviceConfig(), Maple::Proxy::DeviceConfig(),
        Birch::Proxy::DeviceConfig(),       RowanLitePlus::Proxy::DeviceConfig(),
        BirchPro::Proxy::DeviceConfig()};
    return configs;
}

// Also true for a controller on the unsupported list, since the search does not look at the
// Unsupported flag; a caller that cares must read it from `config`. Both outputs are set on either
// result, to null when nothing matches.
bool Configuration::IsSupportedDevice(const Platform::Accessory::D4XDevice& device,
                                      const Models::DeviceConfig*& config, const Models::ModeConfig*& mode) {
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

// Works from bare ids, without a device object, and passes over entries that are not flagged
// Unsupported.
bool Configuration::TryGetUnsupportedDevice(std::int32_t vendorId, std::int32_t productId,
                                            const Models::ModeConfig*& mode) {
    for (const Models::DeviceConfig& candidate : DeviceConfigs()) {
        if (!candidate.Unsupported) continue;
        if (const auto* found = firstModeWithIds(candidate, vendorId, productId)) {
            mode = found;
            return true;
        }
    }
    mode = nullptr;
    return false;
}

}  // namespace Dravin::Devices
