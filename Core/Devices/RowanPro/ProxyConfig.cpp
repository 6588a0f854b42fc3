#include "Core/Devices/FirmwareCallbacks.h"
#include "Core/Devices/MakerVendorId.h"
#include "Core/Devices/MappingTables.h"
#include "Core/Devices/PackageRecord.h"
#include "Core/Devices/ProxyFactory.h"
#include "Core/Devices/RowanPro/Proxy.h"

#include <optional>
#include <string>
#include <utility>

namespace Dravin::Devices::RowanPro {

const Models::DeviceConfig& Proxy::DeviceConfig() {
    static const Models::DeviceConfig config = [] {
        using Models::ImageType;
        using Models::UpdateType;
        const auto pcWirelessController = PackageRecord::Create(
            R"(FirmwarePackages\RowanPro\PCWireless\WB_PQ4203_DV_V999_Key.ufw)", UpdateType::TripleUBoot, "RowanPro", 145);
        const auto pcWirelessDongle =
            PackageRecord::Create(R"(FirmwarePackages\RowanPro\PCWireless\WB_PQ4203_DG_V999_Key.ufw)",
                                  UpdateType::SingleUBoot, "RowanProDongle", 95, *pcWirelessController);
        const auto cindervaleController = PackageRecord::Create(
            R"(FirmwarePackages\RowanPro\CVL\WB_PQ4203_U_DV_V536_Key.ufw)", UpdateType::TripleUBoot, "RowanProCvl", 145);
        const auto cindervaleDongle =
            PackageRecord::Create(R"(FirmwarePackages\RowanPro\CVL\WB_PQ4203_U_DG_V517_Key.ufw)",
                                  UpdateType::SingleUBoot, "RowanProDongle", 95, *cindervaleController);
        const auto nocturneController =
            PackageRecord::Create(R"(FirmwarePackages\RowanPro\Nocturne\WB_PQ4203_U_DV_V631_Key.ufw)",
                                  UpdateType::TripleUBoot, "RowanProCvl", 145);
        const auto nocturneDongle =
            PackageRecord::Create(R"(FirmwarePackages\RowanPro\Nocturne\WB_PQ4203_U_DG_V611_Key.ufw)",
                                  UpdateType::SingleUBoot, "RowanProDongle", 95, *nocturneController);

        // Each edition is a wired mode followed by its mode through the dongle; the two
        // show one XInput product id.
        struct Edition {
            std::int32_t WiredPid;
            std::int32_t WirelessPid;
            std::int32_t XInputPid;
            const char* ThemeFolder;
            ImageType CoverType;
            const PackageRecord::Package& Controller;
            const PackageRecord::Package& Dongle;
            const char* WiredMinimumVersion;
            std::optional<std::string> MustUpdateVersion;
            const char* WirelessMinimumVersion;
            bool ClearMustUpdate;
        };
        const Edition editions[] = {
            {0x1101, 0x1102, 0x2101, "White", ImageType::Svg, pcWirelessController, pcWirelessDongle, "", {}, "", false},
            {0x1103, 0x1104, 0x2102, "Black", ImageType::Svg, pcWirelessController, pcWirelessDongle, "", {}, "", false},
            {0x1105, 0x1106, 0x2103, "Nocturne", ImageType::Svg, nocturneController, nocturneDongle, "", {}, "", false},
            {0x1107, 0x1108, 0x2104, "Stormcrest", ImageType::Png, pcWirelessController, pcWirelessDongle, "", {}, "",
             false},
            {0x1109, 0x110A, 0x2105, "Cindervale", ImageType::Png, cindervaleController, cindervaleDongle, "5.0.5",
             "5.0.5", "5.0.7", true},
            {0x110B, 0x110C, 0x2101, "Riverside", ImageType::Svg, pcWirelessController, pcWirelessDongle, "", {}, "",
             false},
            {0x110D, 0x110E, 0x2101, "Pewterline", ImageType::Svg, pcWirelessController, pcWirelessDongle, "", {}, "",
             false},
            {0x110F, 0x1110, 0x2101, "Silver", ImageType::Svg, pcWirelessController, pcWirelessDongle, "", {}, "", false},
            {0x1111, 0x1112, 0x2101, "White", ImageType::Svg, pcWirelessController, pcWirelessDongle, "", {}, "", false},
            {0x1113, 0x1114, 0x2101, "Purple", ImageType::Svg, pcWirelessController, pcWirelessDongle, "", {}, "", false},
            {0x1115, 0x1116, 0x2101, "Orange", ImageType::Svg, pcWirelessController, pcWirelessDongle, "", {}, "", false},
            {0x1117, 0x1118, 0x2101, "Targetry", ImageType::Svg, pcWirelessController, pcWirelessDongle, "", {}, "",
             false},
        };

        Models::DeviceConfig model;
        model.DeviceName = "Rowan Pro XBox";
        model.ProductType = "RowanPro";
        model.Proxy = ProxyFactoryOf<Proxy>();
        for (const Edition& edition : editions) {
            model.Modes.push_back(CreateWiredMode(edition.WiredPid, edition.XInputPid, edition.ThemeFolder,
                                                  edition.Controller, edition.CoverType, edition.WiredMinimumVersion,
                                                  edition.MustUpdateVersion));
            model.Modes.push_back(CreateWirelessMode(edition.WirelessPid, edition.XInputPid, edition.ThemeFolder,
                                                     edition.Dongle, edition.CoverType, edition.WirelessMinimumVersion,
                                                     edition.ClearMustUpdate));
        }
        return model;
    }();
    return config;
}

Models::ModeConfig Proxy::CreateMode(Models::ConnectionType connectionType, std::int32_t productId,
                                     std::int32_t xinputProductId, std::string themeFolder,
                                     Models::ImageType coverType, std::string minimumVersion,
                                     Models::ModeConfig::FirmwareCallback firmware) {
    Models::ModeConfig mode;
    mode.ConnectionType = connectionType;
    mode.ThemeFolder = std::move(themeFolder);
    mode.CoverType = coverType;
    mode.MinimumVersion = std::move(minimumVersion);
    mode.MappingList = MappingTables::RowanProMappingList();
    mode.Mapping = MappingTables::StandardMapping();
    mode.Vid = MakerVendorId;
    mode.Pid = productId;
    mode.XInputPid = xinputProductId;
    mode.GetFirmware = std::move(firmware);
    return mode;
}

Models::ModeConfig Proxy::CreateWiredMode(std::int32_t productId, std::int32_t xinputProductId,
                                          std::string themeFolder,
                                          std::shared_ptr<const Models::FirmwareInfo> package,
                                          Models::ImageType coverType, std::string minimumVersion,
                                          std::optional<std::string> mustUpdateVersion) {
    return CreateMode(Models::ConnectionType::Wired, productId, xinputProductId, std::move(themeFolder), coverType,
                      std::move(minimumVersion),
                      FirmwareCallbacks::Wired(std::move(package), std::move(mustUpdateVersion)));
}

Models::ModeConfig Proxy::CreateWirelessMode(std::int32_t productId, std::int32_t xinputProductId,
                                             std::string themeFolder,
                                             std::shared_ptr<const Models::FirmwareInfo> donglePackage,
                                             Models::ImageType coverType, std::string minimumVersion,
                                             bool clearMustUpdate) {
    return CreateMode(Models::ConnectionType::Wireless, productId, xinputProductId, std::move(themeFolder),
                      coverType, std::move(minimumVersion),
                      FirmwareCallbacks::Wireless(std::move(donglePackage), clearMustUpdate));
}

}  // namespace Dravin::Devices::RowanPro
