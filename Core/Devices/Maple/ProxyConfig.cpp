#include "Core/Devices/FirmwareCallbacks.h"
#include "Core/Devices/MakerVendorId.h"
#include "Core/Devices/Maple/Proxy.h"
#include "Core/Devices/MappingTables.h"
#include "Core/Devices/PackageRecord.h"
#include "Core/Devices/ProxyFactory.h"

#include <utility>

namespace Dravin::Devices::Maple {

const Models::DeviceConfig& Proxy::DeviceConfig() {
    static const Models::DeviceConfig config = [] {
        const auto maplePackage = PackageRecord::Create(R"(FirmwarePackages\Maple\WB_Maple_1000hz_V163_Key.ufw)",
                                                        Models::UpdateType::SingleUBoot, "Maple", 90);
        const auto surgePackage = PackageRecord::Create(R"(FirmwarePackages\MapleSurge\WB_MAPLE_SURGE_V126_Key.ufw)",
                                                        Models::UpdateType::SingleUBoot, "MapleSurge", 90);

        Models::DeviceConfig model;
        model.DeviceName = "ORIEL";
        model.ProductType = "Maple";
        model.Proxy = ProxyFactoryOf<Proxy>();
        model.NoBattery = true;
        model.MinimumVersion = "1.5.5";
        model.CalibrationVersion = "1.5.5";

        // The two editions show different XInput product ids.
        const auto addMode = [&](std::int32_t productId, std::int32_t xinputProductId, const char* themeFolder,
                                 PackageRecord::Package package, const std::string& mustUpdateVersion) {
            Models::ModeConfig mode;
            mode.ThemeFolder = themeFolder;
            mode.MappingList = MappingTables::StandardMappingList();
            mode.Mapping = MappingTables::MapleMapping();
            mode.DefaultMapping = MappingTables::StandardDefaultMapping();
            mode.Vid = MakerVendorId;
            mode.Pid = productId;
            mode.XInputPid = xinputProductId;
            mode.GetFirmware = FirmwareCallbacks::Wired(std::move(package), mustUpdateVersion);
            model.Modes.push_back(std::move(mode));
        };
        addMode(0x1601, 0x2601, "Black", maplePackage, model.MinimumVersion);
        addMode(0x1602, 0x2602, "Gold", surgePackage, "1.1.9");
        Models::ModeConfig& surge = model.Modes.back();
        surge.DeviceName = "ORIEL-SURGE";
        surge.MinimumVersion = "1.1.9";
        surge.CalibrationVersion = "1.1.9";
        return model;
    }();
    return config;
}

}  // namespace Dravin::Devices::Maple
