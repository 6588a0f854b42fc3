/*
 * Pins down the key names, labels and default mappings that MappingTables gives out, and checks
 * that the modes of each supported model carry the right set. Order is part of what is tested:
 * labels are turned into ordered JSON and compared as text, so two tables with equal pairs in a
 * different order do not match. The first two tests fix the contents of the tables themselves; the
 * last relies on that and only compares a mode's tables with those named for its model.
 */
#include "Core/Devices/Catalogue/Configuration.h"
#include "Core/Devices/Catalogue/MappingTables.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "CatalogueRig.h"

namespace catalogue_mapping_tests {

using Dravin::Devices::Catalogue::MappingTables;
using Dravin::Testing::CatalogueModel;
using Json = nlohmann::ordered_json;

// As the page receives it: an object in insertion order.
Json pageObject(const MappingTables::Labels& labels) {
    // Made an object explicitly, so that an empty table dumps as {} and not as null. Assigning by
    // key appends a new key at the end, which keeps the order of the labels.
    Json object = Json::object();
    for (const auto& [key, label] : labels) object[key] = label;
    return object;
}

// The key is the internal name and the value the label shown for it, so "CRO" is shown as "A". The
// order of the entries here is the order expected from StandardMapping.
const char* const standardLabels = R"({
    "DPad": "DPad", "LS": "LS", "RS": "RS", "Up": "Up", "Left": "Left", "Under": "Under", "Right": "Right",
    "LSLeft": "LSLeft", "LSRight": "LSRight", "LSUp": "LSUp", "LSUnder": "LSUnder",
    "RSLeft": "RSLeft", "RSRight": "RSRight", "RSUp": "RSUp", "RSUnder": "RSUnder",
    "L1": "LB", "L2": "LT", "L3": "LSB", "FL1": "L4", "FL2": "L5", "R1": "RB", "R2": "RT", "R3": "RSB",
    "FR1": "R4", "FR2": "R5", "TRI": "Y", "CIR": "B", "CRO": "A", "SQU": "X", "PS": "Home",
    "Sel": "View", "Sta": "Menu", "Camera": "Share", "Fake": "Macro",
    "Keyboard": "Keyboard", "Mute": "Mute", "Shift": "Shift", "NC": "NC"
})";

// The lists differ little from each other: BirchProAir's is the standard one without Shift, 18
// names instead of 19, and RowanPro's is the standard one with Mute put in before Shift, which
// makes 20.
TEST(MappingTables, KeyNameListsInOrder) {
    const std::vector<std::string> standard = {"CRO",   "CIR", "SQU",    "TRI",   "Up", "Under", "Left",
                                               "Right", "L1",  "R1",     "L2",    "R2", "L3",    "R3",
                                               "Sel",   "Sta", "Camera", "Shift", "NC"};
    EXPECT_EQ(MappingTables::StandardMappingList(), standard);
    EXPECT_EQ(MappingTables::BirchProAirMappingList(),
              (std::vector<std::string>{"CRO", "CIR", "SQU", "TRI", "Up", "Under", "Left", "Right", "L1", "R1", "L2",
                                        "R2", "L3", "R3", "Sel", "Sta", "Camera", "NC"}));
    EXPECT_EQ(MappingTables::RowanProMappingList(),
              (std::vector<std::string>{"CRO", "CIR", "SQU", "TRI", "Up",  "Under", "Left",   "Right", "L1",    "R1",
                                        "L2",  "R2",  "L3",  "R3",  "Sel", "Sta",   "Camera", "Mute",  "Shift", "NC"}));
}

TEST(MappingTables, LabelsInThePagesOrder) {
    const Json standard = Json::parse(standardLabels);
    // Guards the literal itself: a key written twice would collapse into one and lower the count.
    ASSERT_EQ(standard.size(), 38U);
    EXPECT_EQ(pageObject(MappingTables::StandardMapping()).dump(), standard.dump());

    // Assigning to a key that exists changes its label but not its place, so this is the standard
    // table with the labels of FL1 and FR1 swapped. FL2 and FR2 keep L5 and R5.
    Json maple = standard;
    maple["FL1"] = "R4";
    maple["FR1"] = "L4";
    EXPECT_EQ(pageObject(MappingTables::MapleMapping()).dump(), maple.dump());

    // The standard 38 entries plus C1 to C7 and four touch pad directions, 49 in all. The extra
    // ones stand between Camera and Fake, so appending them to a copy of the standard table would
    // give the wrong order.
    const Json cedarPro = Json::parse(R"({
        "DPad": "DPad", "LS": "LS", "RS": "RS", "Up": "Up", "Left": "Left", "Under": "Under", "Right": "Right",
        "LSLeft": "LSLeft", "LSRight": "LSRight", "LSUp": "LSUp", "LSUnder": "LSUnder",
        "RSLeft": "RSLeft", "RSRight": "RSRight", "RSUp": "RSUp", "RSUnder": "RSUnder",
        "L1": "LB", "L2": "LT", "L3": "LSB", "FL1": "L4", "FL2": "L5", "R1": "RB", "R2": "RT", "R3": "RSB",
        "FR1": "R4", "FR2": "R5", "TRI": "Y", "CIR": "B", "CRO": "A", "SQU": "X", "PS": "Home",
        "Sel": "View", "Sta": "Menu", "Camera": "Share",
        "C1": "C1", "C2": "C2", "C3": "C3", "C4": "C4", "C5": "T2", "C6": "T1", "C7": "T3",
        "TouchPadUp": "TouchPadUp", "TouchPadDown": "TouchPadDown", "TouchPadLeft": "TouchPadLeft",
        "TouchPadRight": "TouchPadRight",
        "Fake": "Macro", "Keyboard": "Keyboard", "Mute": "Mute", "Shift": "Shift", "NC": "NC"
    })");
    ASSERT_EQ(cedarPro.size(), 49U);
    EXPECT_EQ(pageObject(MappingTables::CedarProMapping()).dump(), cedarPro.dump());

    EXPECT_EQ(pageObject(MappingTables::StandardDefaultMapping()).dump(), R"({"FL1":"FL1","FR1":"FR1"})");
    // Dump writes no spaces, so the expected text has none either. Several keys may default to the
    // same target: C1, C2 and C6 all act as Sel. C5, labelled T2, defaults to Sta, which is
    // labelled Menu.
    EXPECT_EQ(
        pageObject(MappingTables::CedarProDefaultMapping()).dump(),
        R"({"FL1":"FL1","FR1":"FR1","C1":"Sel","C2":"Sel","C3":"Sta","C4":"Sta","C5":"Sta","C6":"Sel","C7":"Camera"})");
}

TEST(MappingTables, EachModelsModesCarryItsTables) {
    struct Tables {
        MappingTables::KeyNames list;
        MappingTables::Labels labels;
        MappingTables::Labels defaults;
    };
    // The empty braces for RowanPro and BirchPro mean that their modes must have no default
    // mapping at all. The unsupported model has no entry and is not checked here.
    const std::map<std::string, Tables> expected = {
        {"RowanPro", {MappingTables::RowanProMappingList(), MappingTables::StandardMapping(), {}}},
        {"CedarPro",
         {MappingTables::StandardMappingList(), MappingTables::CedarProMapping(),
          MappingTables::CedarProDefaultMapping()}},
        {"BirchProAir",
         {MappingTables::BirchProAirMappingList(), MappingTables::StandardMapping(),
          MappingTables::StandardDefaultMapping()}},
        {"RowanLite",
         {MappingTables::StandardMappingList(), MappingTables::StandardMapping(),
          MappingTables::StandardDefaultMapping()}},
        {"Maple",
         {MappingTables::StandardMappingList(), MappingTables::MapleMapping(),
          MappingTables::StandardDefaultMapping()}},
        {"Birch",
         {MappingTables::StandardMappingList(), MappingTables::StandardMapping(),
          MappingTables::StandardDefaultMapping()}},
        {"RowanLitePlus",
         {MappingTables::StandardMappingList(), MappingTables::StandardMapping(),
          MappingTables::StandardDefaultMapping()}},
        {"BirchPro", {MappingTables::StandardMappingList(), MappingTables::StandardMapping(), {}}},
    };
    for (const auto& [productType, tables] : expected) {
        // A product type that the catalogue does not have makes CatalogueModel throw, which fails
        // the test.
        const auto& modes = CatalogueModel(productType).Modes;
        for (std::size_t i = 0; i < modes.size(); ++i) {
            SCOPED_TRACE(productType + " mode " + std::to_string(i));
            EXPECT_EQ(modes[i].MappingList, tables.list);
            // Labels and defaults go through pageObject on both sides, so that a difference in
            // order fails as well as one in content.
            EXPECT_EQ(pageObject(modes[i].Mapping).dump(), pageObject(tables.labels).dump());
            EXPECT_EQ(pageObject(modes[i].DefaultMapping).dump(), pageObject(tables.defaults).dump());
        }
    }
}

}  // namespace catalogue_mapping_tests
