#include "Core/Devices/BirchPro/Proxy.h"
#include "Core/Devices/FirmwareCallbacks.h"
#include "Core/Devices/MakerVendorId.h"
#include "Core/Devices/MappingTables.h"
#include "Core/Devices/PackageRecord.h"
#include "Core/Devices/ProxyFactory.h"

#include <utility>

namespace Dravin::Devices::BirchPro {

const Models::DeviceConfig& Proxy::DeviceConfig() {
    static const Models::DeviceConfig config = [] {
        const auto controller = PackageRecord::Create(R"(FirmwarePackages\BirchPro\KR_BIRCH_PRO_DV_V114_Key.ufw)",
                                                      Models::UpdateType::TripleUBoot, "BirchPro", 145);
        const auto dongle = PackageRecord::Create(R"(FirmwarePackages\BirchPro\KR_BIRCH_PRO_DG_V109_Key.ufw)",
                                                  Models::UpdateType::SingleUBoot, "BirchProDongle", 95, *controller);

        Models::DeviceConfig model;
        model.DeviceName = "Birch Pro XBox";
        model.ProductType = "BirchPro";
        model.Proxy = ProxyFactoryOf<Proxy>();

        // Two colours, each wired and through the dongle, all with one XInput product id.
        const auto addMode = [&](std::int32_t productId, const char* themeFolder,
                                 Models::ConnectionType connectionType) {
            Models::ModeConfig mode;
            mode.ConnectionType = connectionType;
            mode.ThemeFolder = themeFolder;
            mode.MappingList = MappingTables::StandardMappingList();
            mode.Mapping = MappingTables::StandardMapping();
            mode.Vid = MakerVendorId;
            mode.Pid = productId;
            mode.XInputPid = 0x2901;
            mode.GetFirmware = connectionType == Models::ConnectionType::Wired
                                   ? FirmwareCallbacks::Wired(controller, std::nullopt)
                                   : FirmwareCallbacks::Wireless(dongle, false);
            model.Modes.push_back(std::move(mode));
        };
        addMode(0x1901, "Mossback", Models::ConnectionType::Wired);
        addMode(0x1902, "Mossback", Models::ConnectionType::Wireless);
        addMode(0x1903, "Honey", Models::ConnectionType::Wired);
        addMode(0x1904, "Honey", Models::ConnectionType::Wireless);
        return model;
    }();
    return config;
}

}  // namespace Dravin::Devices::BirchPro
