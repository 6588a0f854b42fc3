#include "Core/Devices/CedarPro/Proxy.h"
#include "Core/Devices/FirmwareCallbacks.h"
#include "Core/Devices/MakerVendorId.h"
#include "Core/Devices/MappingTables.h"
#include "Core/Devices/PackageRecord.h"
#include "Core/Devices/ProxyFactory.h"

#include <utility>

namespace Dravin::Devices::CedarPro {

const Models::DeviceConfig& Proxy::DeviceConfig() {
    static const Models::DeviceConfig config = [] {
        const auto package = PackageRecord::Create(R"(FirmwarePackages\CedarPro\CEDAR_PRO_V191_Key.ufw)",
                                                   Models::UpdateType::TripleUBoot, "CedarPro", 145);

        Models::DeviceConfig model;
        model.DeviceName = "Cedar Pro XBox";
        model.ProductType = "CedarPro";
        model.Proxy = ProxyFactoryOf<Proxy>();
        model.NoBattery = true;

        Models::ModeConfig white;
        white.ThemeFolder = "White";
        white.MappingList = MappingTables::StandardMappingList();
        white.Mapping = MappingTables::CedarProMapping();
        white.DefaultMapping = MappingTables::CedarProDefaultMapping();
        white.Vid = MakerVendorId;
        white.Pid = 0x1201;
        white.XInputPid = 0x2201;
        white.GetFirmware = FirmwareCallbacks::Wired(package, std::nullopt);
        model.Modes.push_back(std::move(white));
        return model;
    }();
    return config;
}

}  // namespace Dravin::Devices::CedarPro
