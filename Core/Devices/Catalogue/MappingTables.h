#pragma once

#include "Core/Devices/Catalogue/MappingSet.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Dravin::Devices::Catalogue {

// The key-name tables the catalogue's modes hand to the page: which keys it offers for
// mapping, the label of each key, and the factory targets of the extra keys. Each call
// gives a new table, which the mode keeps.
class MappingTables {
public:
    using KeyNames = std::vector<std::string>;
    using Labels = nlohmann::ordered_map<std::string, std::string>;

    // The three tables of one mode.
    struct Set {
        KeyNames MappingList;
        Labels Mapping;
        Labels DefaultMapping;
    };
    static Set Of(MappingSet set);

    // 19 names, for most models.
    static KeyNames StandardMappingList();
    // The standard list without "Shift".
    static KeyNames BirchProAirMappingList();
    // The standard list with "Mute" before "Shift".
    static KeyNames RowanProMappingList();

    // 38 labels in the order the page receives them.
    static Labels StandardMapping();
    // The standard labels with those of "FL1" and "FR1" exchanged.
    static Labels MapleMapping();
    // The standard labels with the back and touch-pad keys before "Fake".
    static Labels CedarProMapping();

    static Labels StandardDefaultMapping();
    static Labels CedarProDefaultMapping();
};

}  // namespace Dravin::Devices::Catalogue
