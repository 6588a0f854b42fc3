/*
 * Holds the controller catalogue as two compile-time tables, one of models and one of their
 * connection modes and editions, and hands out views of them. Configuration walks the models in
 * order and gives each one the mode rows whose Model equals its ProductType; ModeRow::ToMode then
 * turns each row into a mode. That text alone ties the tables, so a mode row with a misspelt model
 * name lands in no model and raises no error, whereas a package key the model lacks throws while
 * the catalogue is built. Row order counts in both tables, because lookups stop at the first
 * match.
 */
#include "Core/Devices/Catalogue/CatalogueRows.h"

#include "Core/Devices/Birch/Proxy.h"
#include "Core/Devices/BirchPro/Proxy.h"
#include "Core/Devices/BirchProAir/Proxy.h"
#include "Core/Devices/Catalogue/ProxyFactory.h"
#include "Core/Devices/CedarPro/Proxy.h"
#include "Core/Devices/Maple/Proxy.h"
#include "Core/Devices/Rowan/ProxyRowanLite.h"
#include "Core/Devices/RowanLitePlus/Proxy.h"
#include "Core/Devices/RowanPro/Proxy.h"
#include "Core/Devices/Unsupported/ProxyUnsupported.h"

#include <array>

namespace Dravin::Devices::Catalogue {

namespace {

// The connection is only recorded in the mode; it does not pick the firmware callback. The package
// a row names does that: one with a controller package inside gets the dongle callback, another
// the wired one, whatever stands in this column. The two columns therefore have to be kept in step
// by hand, as in 0x1101 with wired and PCWireless beside 0x1102 with wireless and
// PCWirelessDongle.
constexpr auto wired = Models::ConnectionType::Wired;
constexpr auto wireless = Models::ConnectionType::Wireless;
// The cover's image type is copied into the mode beside the theme folder and is not derived from
// it. The rows of Stormcrest, Cindervale and Meadow say png and the others svg, so a new theme
// needs both columns chosen together.
constexpr auto svg = Models::ImageType::Svg;
constexpr auto png = Models::ImageType::Png;

// ProductType, DeviceName, proxy, NoBattery, MinimumVersion, CalibrationVersion, and where
// set: Unsupported, and Simulated false for a model the simulator does not play.
constexpr std::array catalogueModels{
    ModelRow{"RowanPro", "Rowan Pro XBox", ProxyOf<RowanPro::Proxy>(), false},
    ModelRow{"CedarPro", "Cedar Pro XBox", ProxyOf<CedarPro::Proxy>(), true},
    ModelRow{"BirchProAir", "Birch Pro Air", ProxyOf<BirchProAir::Proxy>(), true, "", "1.4.6"},
    ModelRow{"RowanLite", "Rowan Lite", ProxyOf<Rowan::ProxyRowanLite>(), true, "6.4.5", "6.6.4"},
    ModelRow{"Unsupported", "Unsupported", ProxyOf<Unsupported::ProxyUnsupported>(), true, "", "", true},
    ModelRow{"Maple", "ORIEL", ProxyOf<Maple::Proxy>(), true, "1.5.5", "1.5.5"},
    ModelRow{"Birch", "Birch", ProxyOf<Birch::Proxy>(), true, "9.9.9", "9.9.9"},
    ModelRow{"RowanLitePlus", "Rowan Lite Plus", ProxyOf<RowanLitePlus::Proxy>(), true, "0.0.1", "0.0.1"},
    ModelRow{"BirchPro", "Birch Pro XBox", ProxyOf<BirchPro::Proxy>(), false},
};

// Model, product id, XInput product id, connection, theme folder, cover, package, key-name
// tables, and where set: DeviceName, MinimumVersion, CalibrationVersion.
constexpr std::array catalogueModes{
    // Each RowanPro edition wired, on the controller package, then through its dongle, on
    // the dongle package; the two show one XInput product id.
    ModeRow{"RowanPro", 0x1101, 0x2101, wired, "White", svg, "PCWireless", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1102, 0x2101, wireless, "White", svg, "PCWirelessDongle", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1103, 0x2102, wired, "Black", svg, "PCWireless", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1104, 0x2102, wireless, "Black", svg, "PCWirelessDongle", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1105, 0x2103, wired, "Nocturne", svg, "Nocturne", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1106, 0x2103, wireless, "Nocturne", svg, "NocturneDongle", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1107, 0x2104, wired, "Stormcrest", png, "PCWireless", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1108, 0x2104, wireless, "Stormcrest", png, "PCWirelessDongle", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1109, 0x2105, wired, "Cindervale", png, "Cindervale", MappingSet::RowanPro, "", "5.0.5"},
    ModeRow{"RowanPro", 0x110A, 0x2105, wireless, "Cindervale", png, "CindervaleDongle", MappingSet::RowanPro, "",
            "5.0.7"},
    ModeRow{"RowanPro", 0x110B, 0x2101, wired, "Riverside", svg, "PCWireless", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x110C, 0x2101, wireless, "Riverside", svg, "PCWirelessDongle", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x110D, 0x2101, wired, "Pewterline", svg, "PCWireless", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x110E, 0x2101, wireless, "Pewterline", svg, "PCWirelessDongle", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x110F, 0x2101, wired, "Silver", svg, "PCWireless", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1110, 0x2101, wireless, "Silver", svg, "PCWirelessDongle", MappingSet::RowanPro},
    // A second White edition with its own product ids.
    ModeRow{"RowanPro", 0x1111, 0x2101, wired, "White", svg, "PCWireless", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1112, 0x2101, wireless, "White", svg, "PCWirelessDongle", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1113, 0x2101, wired, "Purple", svg, "PCWireless", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1114, 0x2101, wireless, "Purple", svg, "PCWirelessDongle", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1115, 0x2101, wired, "Orange", svg, "PCWireless", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1116, 0x2101, wireless, "Orange", svg, "PCWirelessDongle", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1117, 0x2101, wired, "Targetry", svg, "PCWireless", MappingSet::RowanPro},
    ModeRow{"RowanPro", 0x1118, 0x2101, wireless, "Targetry", svg, "PCWirelessDongle", MappingSet::RowanPro},

    ModeRow{"CedarPro", 0x1201, 0x2201, wired, "White", svg, "CedarPro", MappingSet::CedarPro},

    ModeRow{"BirchProAir", 0x1301, 0x2301, wired, "Black", svg, "BirchProAir", MappingSet::BirchProAir},
    ModeRow{"BirchProAir", 0x1302, 0x2301, wired, "Meadow", png, "BirchProAir", MappingSet::BirchProAir,
            "Birch Pro Air Meadow"},
    ModeRow{"BirchProAir", 0x1303, 0x2301, wired, "Mossback", svg, "BirchProAir", MappingSet::BirchProAir},

    // All RowanLite modes, the older Rowan's included, show one XInput product id.
    ModeRow{"RowanLite", 0x1401, 0x2401, wired, "White", svg, "RowanLite", MappingSet::Standard, "Rowan Lite"},
    ModeRow{"RowanLite", 0x1402, 0x2401, wired, "White", svg, "RowanLite", MappingSet::Standard, "Rowan Lite"},
    ModeRow{"RowanLite", 0x1403, 0x2401, wired, "White", svg, "RowanLite", MappingSet::Standard, "Rowan Lite"},
    ModeRow{"RowanLite", 0x1404, 0x2401, wired, "White", svg, "RowanLite", MappingSet::Standard, "Rowan Lite"},
    ModeRow{"RowanLite", 0x1405, 0x2401, wired, "White", svg, "RowanLite", MappingSet::Standard, "Rowan Lite"},
    ModeRow{"RowanLite", 0x1406, 0x2401, wired, "White", svg, "RowanLite", MappingSet::Standard, "Rowan Lite"},
    ModeRow{"RowanLite", 0x1407, 0x2401, wired, "White", svg, "RowanLite", MappingSet::Standard, "Rowan Lite"},
    ModeRow{"RowanLite", 0x1408, 0x2401, wired, "White", svg, "RowanLite", MappingSet::Standard, "Rowan Lite"},
    ModeRow{"RowanLite", 0x1409, 0x2401, wired, "White", svg, "RowanLite", MappingSet::Standard, "Rowan Mag"},
    ModeRow{"RowanLite", 0x140A, 0x2401, wired, "White", svg, "RowanLite", MappingSet::Standard, "Rowan Mag"},
    ModeRow{"RowanLite", 0x140B, 0x2401, wired, "White", svg, "RowanLite", MappingSet::Standard, "Rowan Mag"},
    ModeRow{"RowanLite", 0x140C, 0x2401, wired, "Black", svg, "Rowan", MappingSet::Standard, "Rowan", "3.2.7", "3.2.7"},

    // The two Maple editions show different XInput product ids.
    ModeRow{"Maple", 0x1601, 0x2601, wired, "Black", svg, "Maple", MappingSet::Maple},
    ModeRow{"Maple", 0x1602, 0x2602, wired, "Gold", svg, "MapleSurge", MappingSet::Maple, "ORIEL-SURGE", "1.1.9",
            "1.1.9"},

    // Birch has no firmware package.
    ModeRow{"Birch", 0x1701, 0x2701, wired, "White", svg, "", MappingSet::Standard},
    ModeRow{"Birch", 0x1702, 0x2701, wired, "White", svg, "", MappingSet::Standard},
    ModeRow{"Birch", 0x1703, 0x2701, wired, "White", svg, "", MappingSet::Standard},
    ModeRow{"Birch", 0x1704, 0x2701, wired, "White", svg, "", MappingSet::Standard},
    ModeRow{"Birch", 0x1705, 0x2701, wired, "White", svg, "", MappingSet::Standard},
    ModeRow{"Birch", 0x1706, 0x2701, wired, "White", svg, "", MappingSet::Standard},
    ModeRow{"Birch", 0x1707, 0x2701, wired, "White", svg, "", MappingSet::Standard},
    ModeRow{"Birch", 0x1708, 0x2701, wired, "White", svg, "", MappingSet::Standard},

    ModeRow{"RowanLitePlus", 0x1801, 0x2801, wired, "White", svg, "RowanLitePlus", MappingSet::Standard,
            "Rowan Lite Plus"},

    // Two BirchPro colours, each wired and through the dongle, all with one XInput product id.
    ModeRow{"BirchPro", 0x1901, 0x2901, wired, "Mossback", svg, "BirchPro", MappingSet::BirchPro},
    ModeRow{"BirchPro", 0x1902, 0x2901, wireless, "Mossback", svg, "BirchProDongle", MappingSet::BirchPro},
    ModeRow{"BirchPro", 0x1903, 0x2901, wired, "Honey", svg, "BirchPro", MappingSet::BirchPro},
    ModeRow{"BirchPro", 0x1904, 0x2901, wireless, "Honey", svg, "BirchProDongle", MappingSet::BirchPro},
};

}  // namespace

// The position of Unsupported, fifth of the nine, decides who gets a product id that stands in
// both the built-in list and the table of modes. A RowanPro, CedarPro, BirchProAir or RowanLite
// mode would win over the list, but the list would win over Maple, Birch, RowanLitePlus and
// BirchPro, so moving a row can change how a device is recognised. The span views a constexpr
// array at namespace scope, so it stays valid for the whole run and the caller owns nothing.
std::span<const ModelRow> CatalogueRows::Models() { return catalogueModels; }

// The id 0x140C shows how a row is used: the lookup passes RowanPro, CedarPro and BirchProAir,
// which lack it, and finds it as RowanLite's last mode. Its own minimum 3.2.7 replaces the model's
// 6.4.5 for the forced update, while 0x1401 leaves that column empty and falls back to 6.4.5.
// Columns are filled by position, so 0x1109 writes an empty DeviceName merely to reach
// MinimumVersion, 5.0.5. Product ids must differ between rows, since a repeated one would be
// hidden by the earlier row; XInput ids may repeat.
std::span<const ModeRow> CatalogueRows::Modes() { return catalogueModes; }

}  // namespace Dravin::Devices::Catalogue
