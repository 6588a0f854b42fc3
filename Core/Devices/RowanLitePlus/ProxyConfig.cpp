/*
 * Lists the controller's single firmware package in a static array, so the returned span stays
 * valid after the call.
 */
#include "Core/Devices/RowanLitePlus/Proxy.h"

#include <array>

namespace Dravin::Devices::RowanLitePlus {

std::span<const PackageRow> Proxy::Packages() {
    static constexpr std::array packages{
        PackageRow{"RowanLitePlus", R"(FirmwarePackages\RowanLitePlus\ROWANLITE_PLUS_V118_Key.ufw)",
                   Models::UpdateType::SingleUBoot, "RowanLitePlus", 90},
    };
    return packages;
}

}  // namespace Dravin::Devices::RowanLitePlus
