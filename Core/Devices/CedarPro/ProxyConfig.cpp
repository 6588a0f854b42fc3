/*
 * Holds the CedarPro firmware package table in static storage, so the span handed out stays valid
 * after the call returns.
 */
#include "Core/Devices/CedarPro/Proxy.h"

#include <array>

namespace Dravin::Devices::CedarPro {

std::span<const PackageRow> Proxy::Packages() {
    static constexpr std::array packages{
        PackageRow{"CedarPro", R"(FirmwarePackages\CedarPro\CEDAR_PRO_V191_Key.ufw)", Models::UpdateType::TripleUBoot,
                   "CedarPro", 145},
    };
    return packages;
}

}  // namespace Dravin::Devices::CedarPro
