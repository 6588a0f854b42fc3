#include "Core/Devices/FirmwareCallbacks.h"
#include "Core/Devices/MakerVendorId.h"
#include "Core/Devices/MappingTables.h"
#include "Core/Devices/PackageRecord.h"
#include "Core/Devices/ProxyFactory.h"
#include "Core/Devices/Rowan/ProxyRowanLite.h"

#include <string_view>
#include <utility>

namespace Dravin::Devices::Rowan {

namespace {

constexpr std::string_view rowanLiteMinimumVersion = "6.4.5";
// All modes of the model, the older Rowan included, show this one id in XInput mode.
constexpr std::int32_t rowanLiteXInputPid = 0x2401;

const PackageRecord::Package& rowanLitePackage() {
    static const auto package = PackageRecord::Create(R"(FirmwarePackages\RowanLite\WB_PQ4201_V664_Key.ufw)",
                                                      Models::UpdateType::SingleUBoot, "RowanLite", 90);
    return package;
}

// The older Rowan, served by the same proxy with a package and rule of its own.
Models::ModeConfig rowanMode(std::int32_t productId) {
    auto mode = MappingTables::StandardMode(MakerVendorId, productId, rowanLiteXInputPid, "Black");
    mode.DeviceName = "Rowan";
    mode.MinimumVersion = "3.2.7";
    mode.CalibrationVersion = "3.2.7";
    mode.GetFirmware = FirmwareCallbacks::Rowan(PackageRecord::Create(
        R"(FirmwarePackages\Rowan\WB_PQ4200_V330_Key.ufw)", Models::UpdateType::TripleUBoot, "RowanLite", 90));
    return mode;
}

}  // namespace

const Models::DeviceConfig& ProxyRowanLite::DeviceConfig() {
    static const Models::DeviceConfig config = [] {
        Models::DeviceConfig model;
        model.DeviceName = "Rowan Lite";
        model.ProductType = "RowanLite";
        model.Proxy = ProxyFactoryOf<ProxyRowanLite>();
        model.NoBattery = true;
        model.MinimumVersion = rowanLiteMinimumVersion;
        model.CalibrationVersion = "6.6.4";
        for (std::int32_t productId = 0x1401; productId <= 0x1408; ++productId) {
            model.Modes.push_back(DefaultModeCofnig(MakerVendorId, productId, rowanLiteXInputPid, "White", "Rowan Lite"));
        }
        for (std::int32_t productId = 0x1409; productId <= 0x140B; ++productId) {
            model.Modes.push_back(DefaultModeCofnig(MakerVendorId, productId, rowanLiteXInputPid, "White", "Rowan Mag"));
        }
        model.Modes.push_back(rowanMode(0x140C));
        return model;
    }();
    return config;
}

Models::ModeConfig ProxyRowanLite::DefaultModeCofnig(std::int32_t vendorId, std::int32_t productId,
                                                     std::int32_t xinputProductId, std::string themeFolder,
                                                     std::string deviceName) {
    auto mode = MappingTables::StandardMode(vendorId, productId, xinputProductId, std::move(themeFolder));
    mode.DeviceName = std::move(deviceName);
    mode.GetFirmware = FirmwareCallbacks::Wired(rowanLitePackage(), std::string(rowanLiteMinimumVersion));
    return mode;
}

}  // namespace Dravin::Devices::Rowan
