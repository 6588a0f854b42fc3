/*
 * Lists the firmware packages as pairs, a controller row followed by the row of its dongle. The
 * array is static, so the span handed out stays valid.
 */
#include "Core/Devices/RowanPro/Proxy.h"

#include <array>

namespace Dravin::Devices::RowanPro {

std::span<const PackageRow> Proxy::Packages() {
    using Models::UpdateType;
    // A dongle row ends with the first value of its controller's row, as "NocturneDongle" does
    // with "Nocturne", so a rename has to change both. Nocturne and Cindervale share "RowanProCvl"
    // but have their own files, and all three dongles share "RowanProDongle".
    static constexpr std::array packages{
        PackageRow{"PCWireless", R"(FirmwarePackages\RowanPro\PCWireless\WB_PQ4203_DV_V999_Key.ufw)",
                   UpdateType::TripleUBoot, "RowanPro", 145},
        PackageRow{"PCWirelessDongle", R"(FirmwarePackages\RowanPro\PCWireless\WB_PQ4203_DG_V999_Key.ufw)",
                   UpdateType::SingleUBoot, "RowanProDongle", 95, "PCWireless"},
        PackageRow{"Cindervale", R"(FirmwarePackages\RowanPro\CVL\WB_PQ4203_U_DV_V536_Key.ufw)",
                   UpdateType::TripleUBoot, "RowanProCvl", 145},
        PackageRow{"CindervaleDongle", R"(FirmwarePackages\RowanPro\CVL\WB_PQ4203_U_DG_V517_Key.ufw)",
                   UpdateType::SingleUBoot, "RowanProDongle", 95, "Cindervale"},
        PackageRow{"Nocturne", R"(FirmwarePackages\RowanPro\Nocturne\WB_PQ4203_U_DV_V631_Key.ufw)",
                   UpdateType::TripleUBoot, "RowanProCvl", 145},
        PackageRow{"NocturneDongle", R"(FirmwarePackages\RowanPro\Nocturne\WB_PQ4203_U_DG_V611_Key.ufw)",
                   UpdateType::SingleUBoot, "RowanProDongle", 95, "Nocturne"},
    };
    return packages;
}

}  // namespace Dravin::Devices::RowanPro
