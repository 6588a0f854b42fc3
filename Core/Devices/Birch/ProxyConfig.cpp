/*
 * Builds Birch's catalogue entry, a device description with one mode per product id. It is made
 * once, on the first call, and callers then share the same constant object.
 */
#include "Core/Devices/Birch/Proxy.h"
#include "Core/Devices/FirmwareCallbacks.h"
#include "Core/Devices/MakerVendorId.h"
#include "Core/Devices/MappingTables.h"
#include "Core/Devices/ProxyFactory.h"

#include <utility>

namespace Dravin::Devices::Birch {

const Models::DeviceConfig& Proxy::DeviceConfig() {
    static const Models::DeviceConfig config = [] {
        Models::DeviceConfig model;
        model.DeviceName = "Birch";
        model.ProductType = "Birch";
        model.Proxy = ProxyFactoryOf<Proxy>();
        model.NoBattery = true;
        model.MinimumVersion = "9.9.9";
        model.CalibrationVersion = "9.9.9";
        // Both ends count, so this makes eight modes, 0x1701 to 0x1708, which differ only in
        // product id.
        for (std::int32_t productId = 0x1701; productId <= 0x1708; ++productId) {
            model.Modes.push_back(RowanSlimDefaultModeCofnig(MakerVendorId, productId, 0x2701, "White"));
        }
        return model;
    }();
    return config;
}

Models::ModeConfig Proxy::RowanSlimDefaultModeCofnig(std::int32_t vendorId, std::int32_t productId,
                                                     std::int32_t xinputProductId, std::string themeFolder) {
    auto mode = MappingTables::StandardMode(vendorId, productId, xinputProductId, std::move(themeFolder));
    // Set after StandardMode has returned, so it replaces whatever firmware callback that put
    // there; this model has no package.
    mode.GetFirmware = FirmwareCallbacks::None();
    return mode;
}

}  // namespace Dravin::Devices::Birch
