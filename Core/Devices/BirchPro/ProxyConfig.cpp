/*
 * Holds the firmware package table of the controller and its dongle. The table is static, so the
 * returned span stays valid after the call; only the dongle's row names BirchPro as its last
 * field.
 */
#include "Core/Devices/BirchPro/Proxy.h"

#include <array>

namespace Dravin::Devices::BirchPro {

std::span<const PackageRow> Proxy::Packages() {
    using Models::UpdateType;
    static constexpr std::array packages{
        PackageRow{"BirchPro", R"(FirmwarePackages\BirchPro\KR_BIRCH_PRO_DV_V114_Key.ufw)", UpdateType::TripleUBoot,
                   "BirchPro", 145},
        PackageRow{"BirchProDongle", R"(FirmwarePackages\BirchPro\KR_BIRCH_PRO_DG_V109_Key.ufw)",
                   UpdateType::SingleUBoot, "BirchProDongle", 95, "BirchPro"},
    };
    return packages;
}

}  // namespace Dravin::Devices::BirchPro
