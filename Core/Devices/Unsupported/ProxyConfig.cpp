#include "Core/Devices/ProxyFactory.h"
#include "Core/Devices/Unsupported/ProxyUnsupported.h"
#include "Core/Devices/Unsupported/UnsupportedDeviceConfigLoader.h"

#include <utility>

namespace Dravin::Devices::Unsupported {

const Models::DeviceConfig& ProxyUnsupported::DeviceConfig() {
    // A fault in the built-in list escapes here, so the catalogue cannot be built at all.
    static const Models::DeviceConfig config = [] {
        Models::DeviceConfig model;
        model.DeviceName = "Unsupported";
        model.ProductType = "Unsupported";
        model.Proxy = ProxyFactoryOf<ProxyUnsupported>();
        model.NoBattery = true;
        model.Unsupported = true;
        model.Modes = UnsupportedDeviceConfigLoader::LoadModes();
        return model;
    }();
    return config;
}

}  // namespace Dravin::Devices::Unsupported
