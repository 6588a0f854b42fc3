/*
 * Holds the model's one-row firmware package table, which is static so that the returned span
 * outlives the call.
 */
#include "Core/Devices/BirchProAir/Proxy.h"

#include <array>

namespace Dravin::Devices::BirchProAir {

std::span<const PackageRow> Proxy::Packages() {
    static constexpr std::array packages{
        PackageRow{"BirchProAir", R"(FirmwarePackages\BirchProAir\WB_BIRCHPRO_AIR_V152_Key.ufw)",
                   Models::UpdateType::TripleUBoot, "BirchProAir", 145},
    };
    return packages;
}

}  // namespace Dravin::Devices::BirchProAir
