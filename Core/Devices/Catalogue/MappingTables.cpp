/*
 * Builds the key lists, labels and default targets that a mode carries, choosing the three by its
 * MappingSet. The variants are derived from the standard tables, so a change to those reaches the
 * other models too. Labels keep the order in which they are inserted, which is why the standard
 * table is made in two parts: CedarPro's extra keys have to go between them.
 */
#include "Core/Devices/Catalogue/MappingTables.h"

#include <algorithm>
#include <utility>

namespace Dravin::Devices::Catalogue {

namespace {

using Labels = MappingTables::Labels;

// Every label of the standard table before "Fake", in order.
Labels standardLabelsBeforeFake() {
    return Labels{{"DPad", "DPad"},       {"LS", "LS"},       {"RS", "RS"},           {"Up", "Up"},
                  {"Left", "Left"},       {"Under", "Under"}, {"Right", "Right"},     {"LSLeft", "LSLeft"},
                  {"LSRight", "LSRight"}, {"LSUp", "LSUp"},   {"LSUnder", "LSUnder"}, {"RSLeft", "RSLeft"},
                  {"RSRight", "RSRight"}, {"RSUp", "RSUp"},   {"RSUnder", "RSUnder"}, {"L1", "LB"},
                  {"L2", "LT"},           {"L3", "LSB"},      {"FL1", "L4"},          {"FL2", "L5"},
                  {"R1", "RB"},           {"R2", "RT"},       {"R3", "RSB"},          {"FR1", "R4"},
                  {"FR2", "R5"},          {"TRI", "Y"},       {"CIR", "B"},           {"CRO", "A"},
                  {"SQU", "X"},           {"PS", "Home"},     {"Sel", "View"},        {"Sta", "Menu"},
                  {"Camera", "Share"}};
}

void appendLabels(Labels& labels, const Labels& more) {
    // A key already present keeps its first label and place, so a repeated key in `more` has no
    // effect.
    for (const auto& entry : more) labels.insert(entry);
}

// "Fake" and the keys after it, the end of every table.
const Labels& labelsFromFake() {
    static const Labels labels{
        {"Fake", "Macro"}, {"Keyboard", "Keyboard"}, {"Mute", "Mute"}, {"Shift", "Shift"}, {"NC", "NC"}};
    return labels;
}

}  // namespace

MappingTables::KeyNames MappingTables::StandardMappingList() {
    return {"CRO", "CIR", "SQU", "TRI", "Up",  "Under", "Left",   "Right", "L1", "R1",
            "L2",  "R2",  "L3",  "R3",  "Sel", "Sta",   "Camera", "Shift", "NC"};
}

MappingTables::KeyNames MappingTables::BirchProAirMappingList() {
    KeyNames names = StandardMappingList();
    // Takes the list from 19 names to 18; if the standard list had no "Shift", nothing would be
    // removed.
    std::erase(names, "Shift");
    return names;
}

MappingTables::KeyNames MappingTables::RowanProMappingList() {
    KeyNames names = StandardMappingList();
    // The list ends "Camera", "Mute", "Shift", "NC", 20 names in all. Without a "Shift" to find,
    // "Mute" would go last.
    names.insert(std::find(names.begin(), names.end(), "Shift"), "Mute");
    return names;
}

MappingTables::Labels MappingTables::StandardMapping() {
    Labels labels = standardLabelsBeforeFake();
    appendLabels(labels, labelsFromFake());
    return labels;
}

MappingTables::Labels MappingTables::MapleMapping() {
    Labels labels = StandardMapping();
    // Writing through at() changes the label but keeps the key's place, and it throws if the
    // standard table ever loses the key, where operator[] would add it at the end.
    labels.at("FL1") = "R4";
    labels.at("FR1") = "L4";
    return labels;
}

MappingTables::Labels MappingTables::CedarProMapping() {
    Labels labels = standardLabelsBeforeFake();
    // The numbers of C5, C6 and C7 do not match their labels T2, T1 and T3. With these 11 keys the
    // table has 33 + 11 + 5 = 49 labels.
    appendLabels(labels, Labels{{"C1", "C1"},
                                {"C2", "C2"},
                                {"C3", "C3"},
                                {"C4", "C4"},
                                {"C5", "T2"},
                                {"C6", "T1"},
                                {"C7", "T3"},
                                {"TouchPadUp", "TouchPadUp"},
                                {"TouchPadDown", "TouchPadDown"},
                                {"TouchPadLeft", "TouchPadLeft"},
                                {"TouchPadRight", "TouchPadRight"}});
    appendLabels(labels, labelsFromFake());
    return labels;
}

MappingTables::Labels MappingTables::StandardDefaultMapping() { return Labels{{"FL1", "FL1"}, {"FR1", "FR1"}}; }

MappingTables::Labels MappingTables::CedarProDefaultMapping() {
    // The targets of C1 to C7 are all names from the standard mapping list, while FL1 and FR1
    // stand for themselves and are not in that list.
    return Labels{{"FL1", "FL1"}, {"FR1", "FR1"}, {"C1", "Sel"}, {"C2", "Sel"},   {"C3", "Sta"},
                  {"C4", "Sta"},  {"C5", "Sta"},  {"C6", "Sel"}, {"C7", "Camera"}};
}

MappingTables::Set MappingTables::Of(MappingSet set) {
    // With no default label, a compiler can warn when a new MappingSet is not handled; until then
    // it would get the standard tables.
    switch (set) {
    case MappingSet::RowanPro:
        return {RowanProMappingList(), StandardMapping(), {}};
    case MappingSet::CedarPro:
        return {StandardMappingList(), CedarProMapping(), CedarProDefaultMapping()};
    case MappingSet::BirchProAir:
        return {BirchProAirMappingList(), StandardMapping(), StandardDefaultMapping()};
    case MappingSet::Maple:
        return {StandardMappingList(), MapleMapping(), StandardDefaultMapping()};
    case MappingSet::BirchPro:
        return {StandardMappingList(), StandardMapping(), {}};
    case MappingSet::Standard:
        break;
    }
    return {StandardMappingList(), StandardMapping(), StandardDefaultMapping()};
}

}  // namespace Dravin::Devices::Catalogue
