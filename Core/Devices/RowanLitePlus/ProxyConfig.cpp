#include "Core/Devices/FirmwareCallbacks.h"
#include "Core/Devices/MakerVendorId.h"
#include "Core/Devices/MappingTables.h"
#include "Core/Devices/PackageRecord.h"
#include "Core/Devices/ProxyFactory.h"
#include "Core/Devices/RowanLitePlus/Proxy.h"

#include <string_view>
#include <utility>

namespace Dravin::Devices::RowanLitePlus {

namespace {

constexpr std::string_view rowanLitePlusMinimumVersion = "0.0.1";

const PackageRecord::Package& rowanLitePlusPackage() {
    static const auto package = PackageRecord::Create(R"(FirmwarePackages\RowanLitePlus\ROWANLITE_PLUS_V118_Key.ufw)",
                                                      Models::UpdateType::SingleUBoot, "RowanLitePlus", 90);
    return package;
}

}  // namespace

const Models::DeviceConfig& Proxy::DeviceConfig() {
    static const Models::DeviceConfig config = [] {
        Models::DeviceConfig model;
        model.DeviceName = "Rowan Lite Plus";
        model.ProductType = "RowanLitePlus";
        model.Proxy = ProxyFactoryOf<Proxy>();
        model.NoBattery = true;
        model.MinimumVersion = rowanLitePlusMinimumVersion;
        model.CalibrationVersion = "0.0.1";
        model.Modes.push_back(DefaultModeCofnig(MakerVendorId, 0x1801, 0x2801, "White", "Rowan Lite Plus"));
        return model;
    }();
    return config;
}

Models::ModeConfig Proxy::DefaultModeCofnig(std::int32_t vendorId, std::int32_t productId,
                                            std::int32_t xinputProductId, std::string themeFolder,
                                            std::string deviceName) {
    auto mode = MappingTables::StandardMode(vendorId, productId, xinputProductId, std::move(themeFolder));
    mode.DeviceName = std::move(deviceName);
    mode.GetFirmware = FirmwareCallbacks::Wired(rowanLitePlusPackage(), std::string(rowanLitePlusMinimumVersion));
    return mode;
}

}  // namespace Dravin::Devices::RowanLitePlus
