#pragma once

namespace Dravin::Devices::Catalogue {

// Which key-name tables of MappingTables a mode hands to the page: the key names offered
// for mapping, their labels and the extra keys' factory targets. Named after the model
// that has them; Standard is most models'.
enum class MappingSet {
    // The standard names, labels and default mapping.
    Standard,
    // The standard names with "Mute", the standard labels, no default mapping.
    RowanPro,
    // The standard names, the labels of the touch-pad keys, CedarPro's default mapping.
    CedarPro,
    // The standard names without "Shift", the standard labels and default mapping.
    BirchProAir,
    // The standard names and default mapping, the labels of FL1 and FR1 exchanged.
    Maple,
    // The standard names and labels, no default mapping.
    BirchPro,
};

}  // namespace Dravin::Devices::Catalogue
