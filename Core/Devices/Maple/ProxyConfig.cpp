/*
 * Lists the model's two firmware packages.
 */
#include "Core/Devices/Maple/Proxy.h"

#include <array>

namespace Dravin::Devices::Maple {

std::span<const PackageRow> Proxy::Packages() {
    using Models::UpdateType;
    // Static storage keeps the rows alive after the call; the returned span only points at them.
    static constexpr std::array packages{
        PackageRow{"Maple", R"(FirmwarePackages\Maple\WB_Maple_1000hz_V163_Key.ufw)", UpdateType::SingleUBoot, "Maple",
                   90},
        PackageRow{"MapleSurge", R"(FirmwarePackages\MapleSurge\WB_MAPLE_SURGE_V126_Key.ufw)", UpdateType::SingleUBoot,
                   "MapleSurge", 90},
    };
    return packages;
}

}  // namespace Dravin::Devices::Maple
