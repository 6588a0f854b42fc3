#include "Core/Devices/BirchProAir/Proxy.h"
#include "Core/Devices/FirmwareCallbacks.h"
#include "Core/Devices/MakerVendorId.h"
#include "Core/Devices/MappingTables.h"
#include "Core/Devices/PackageRecord.h"
#include "Core/Devices/ProxyFactory.h"

#include <utility>

namespace Dravin::Devices::BirchProAir {

const Models::DeviceConfig& Proxy::DeviceConfig() {
    static const Models::DeviceConfig config = [] {
        const auto package = PackageRecord::Create(R"(FirmwarePackages\BirchProAir\WB_BIRCHPRO_AIR_V152_Key.ufw)",
                                                   Models::UpdateType::TripleUBoot, "BirchProAir", 145);

        Models::DeviceConfig model;
        model.DeviceName = "Birch Pro Air";
        model.ProductType = "BirchProAir";
        model.Proxy = ProxyFactoryOf<Proxy>();
        model.NoBattery = true;
        model.CalibrationVersion = "1.4.6";

        // Three colours with one XInput product id.
        const auto addMode = [&](std::int32_t productId, const char* themeFolder, const char* deviceName,
                                 Models::ImageType coverType) {
            Models::ModeConfig mode;
            mode.DeviceName = deviceName;
            mode.ThemeFolder = themeFolder;
            mode.CoverType = coverType;
            mode.MappingList = MappingTables::BirchProAirMappingList();
            mode.Mapping = MappingTables::StandardMapping();
            mode.DefaultMapping = MappingTables::StandardDefaultMapping();
            mode.Vid = MakerVendorId;
            mode.Pid = productId;
            mode.XInputPid = 0x2301;
            mode.GetFirmware = FirmwareCallbacks::Wired(package, std::nullopt);
            model.Modes.push_back(std::move(mode));
        };
        addMode(0x1301, "Black", "", Models::ImageType::Svg);
        addMode(0x1302, "Meadow", "Birch Pro Air Meadow", Models::ImageType::Png);
        addMode(0x1303, "Mossback", "", Models::ImageType::Svg);
        return model;
    }();
    return config;
}

}  // namespace Dravin::Devices::BirchProAir
