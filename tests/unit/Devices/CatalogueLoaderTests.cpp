/*
 * Checks how the list of unsupported devices is read from JSON and turned into modes. LoadModes
 * works on a given text or, without an argument, on the built-in list, and makes one mode from
 * each product id of each entry. ParseHardwareId reads the ids and reports a bad one together with
 * the field it came from. Faulty input is expected to raise an InvalidOperationException with an
 * exact message, so rewording a message breaks these tests. The last tests check the content and
 * layout of the built-in list itself.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/ManifestResources.h"
#include "Core/Devices/Catalogue/UnsupportedDeviceConfigLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace catalogue_loader_tests {

using Dravin::Architecture::Basic::InvalidOperationException;
using Dravin::Architecture::Basic::ManifestResources;
using Dravin::Devices::Catalogue::UnsupportedDeviceConfigLoader;
using Dravin::Models::ConnectionType;

// The text of the invalid-operation error `action` raises, or a failure.
template <typename Action>
std::string failureText(Action&& action) {
    try {
        action();
    } catch (const InvalidOperationException& error) {
        return error.what();
    }
    ADD_FAILURE() << "no invalid-operation error";
    return {};
}

TEST(UnsupportedDeviceConfigLoader, HardwareIdsInHexadecimalOrDecimal) {
    // Blanks around the text are ignored and the prefix may be in either case, so " 0x1F " gives 1
    // * 16 + 15 = 31. Leading zeros do not mean octal: "00031" is 31. The range runs from 0 to
    // 65535 inclusive, and "-0" passes because its value is 0.
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"0X1f", 31},       {"31", 31},    {" 0x1F ", 31}, {"0x1F", 31},      {"\t42\n", 42},
        {"+31", 31},        {"0x0000", 0}, {"0", 0},       {"0xFFFF", 65535}, {"65535", 65535},
        {"0x3A7F", 0x3A7F}, {"00031", 31}, {"-0", 0},
    };
    for (const auto& [text, id] : cases) {
        EXPECT_EQ(UnsupportedDeviceConfigLoader::ParseHardwareId(text, "Spruce.pids"), id) << '"' << text << '"';
    }
}

TEST(UnsupportedDeviceConfigLoader, UnreadableOrOutOfRangeIdsNameTheFieldAndTheUntrimmedText) {
    // 0x10000 and 65536 are the same value, one above the limit. Hexadecimal digits need the
    // prefix, so "1F" is refused, and a sign may not follow the prefix. Digits too many for an
    // integer give the same message as other bad text.
    for (const std::string text : {"0x10000", "-1", "65536", "", "   ", "0x", "0x-1", "0x+1", "1F", "x1F", "0x1G",
                                   "1.0", "+-1", "--1", "1 2", "99999999999999999999", "0xFFFFFFFF", " 0x10000 "}) {
        // The message repeats the text as it was written, blanks included, so that the entry can
        // be found in the list by searching for it.
        EXPECT_EQ(failureText([&] { UnsupportedDeviceConfigLoader::ParseHardwareId(text, "Spruce.pids"); }),
                  "Invalid unsupported device Spruce.pids: " + text);
    }
}

TEST(UnsupportedDeviceConfigLoader, OneWiredModePerProductIdWithKeysInAnyCase) {
    // Member names are matched regardless of case, and the two number styles may be mixed: 4660 is
    // decimal and equals 0x1234.
    const auto modes = UnsupportedDeviceConfigLoader::LoadModes(R"({
        "Devices": [
            {"NAME": "Oak", "Vid": "0x3A7F", "PIDS": ["0x0001", " 2 "]},
            {"name": "Elm", "vid": "4660", "pids": ["0x0003"]}
        ]
    })");
    // Two ids in the first entry and one in the second give three modes, in the order of the list.
    ASSERT_EQ(modes.size(), 3U);
    const std::vector<std::pair<std::string, std::int32_t>> expected = {{"Oak", 1}, {"Oak", 2}, {"Elm", 3}};
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const auto& mode = modes[i];
        EXPECT_EQ(mode.DeviceName, expected[i].first);
        EXPECT_EQ(mode.Pid, expected[i].second);
        // The first two modes come from the same entry and share its vendor id.
        EXPECT_EQ(mode.Vid, i < 2 ? 0x3A7F : 4660);
        EXPECT_EQ(mode.ConnectionType, ConnectionType::Wired);
        EXPECT_EQ(mode.XInputPid, 0);
        // Such a mode has no firmware callback, so there is no package to ask it for.
        EXPECT_FALSE(mode.GetFirmware);
        EXPECT_EQ(mode.ThemeFolder, "Default");
        EXPECT_TRUE(mode.MappingList.empty());
        EXPECT_TRUE(mode.Mapping.empty());
    }
}

TEST(UnsupportedDeviceConfigLoader, FaultyListsFailWithWhatIsWrong) {
    // A missing member, a null and an empty value mostly lead to the same message, while a value
    // of the wrong kind is reported with its position, such as devices[0].pids[1], counted from
    // zero. A missing or null id is treated as empty text, so its message ends right after the
    // colon.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{}", "Unsupported device config must contain a devices array"},
        {"null", "Unsupported device config must contain a devices array"},
        {"[]", "Unsupported device config must contain a devices array"},
        {R"({"devices": null})", "Unsupported device config must contain a devices array"},
        {R"({"devices": {}})", "Unsupported device config must contain a devices array"},
        {R"({"devices": [{"vid": "0x3A7F", "pids": ["0x1"]}]})", "Unsupported device name cannot be empty"},
        {R"({"devices": [{"name": null, "vid": "0x3A7F", "pids": ["0x1"]}]})",
         "Unsupported device name cannot be empty"},
        {R"({"devices": [{"name": " \t", "vid": "0x3A7F", "pids": ["0x1"]}]})",
         "Unsupported device name cannot be empty"},
        {R"({"devices": [{"name": "Oak", "vid": "0x3A7F", "pids": []}]})",
         "Unsupported device Oak must contain at least one pid"},
        {R"({"devices": [{"name": "Oak", "vid": "0x3A7F"}]})", "Unsupported device Oak must contain at least one pid"},
        {R"({"devices": [{"name": "Oak", "vid": "0x3A7F", "pids": null}]})",
         "Unsupported device Oak must contain at least one pid"},
        // The name and product ids are checked before the vendor id.
        {R"({"devices": [{"name": "Oak", "vid": "oak", "pids": []}]})",
         "Unsupported device Oak must contain at least one pid"},
        {R"({"devices": [{"name": "Oak", "vid": "0x1FFFF", "pids": ["0x1"]}]})",
         "Invalid unsupported device Oak.vid: 0x1FFFF"},
        {R"({"devices": [{"name": "Oak", "pids": ["0x1"]}]})", "Invalid unsupported device Oak.vid: "},
        {R"({"devices": [{"name": "Oak", "vid": "0x3A7F", "pids": ["0x1", " 12x "]}]})",
         "Invalid unsupported device Oak.pids:  12x "},
        {R"({"devices": [{"name": "Oak", "vid": "0x3A7F", "pids": [null]}]})", "Invalid unsupported device Oak.pids: "},
        // The first faulty entry decides.
        {R"({"devices": [{"name": "Oak", "vid": "1", "pids": ["1"]}, {"name": "Elm", "vid": "1", "pids": ["-1"]},
                         {"name": ""}]})",
         "Invalid unsupported device Elm.pids: -1"},
        // Members of the wrong kind.
        {R"({"devices": [7]})", "Unsupported device config: devices[0] must be an object"},
        {R"({"devices": [{"name": "Oak", "vid": "1", "pids": ["1"]}, null]})",
         "Unsupported device config: devices[1] must be an object"},
        {R"({"devices": [{"name": 5, "vid": "0x3A7F", "pids": ["0x1"]}]})",
         "Unsupported device config: devices[0].name must be a text"},
        {R"({"devices": [{"name": "Oak", "vid": 14975, "pids": ["0x1"]}]})",
         "Unsupported device config: devices[0].vid must be a text"},
        {R"({"devices": [{"name": "Oak", "vid": "0x3A7F", "pids": "0x1"}]})",
         "Unsupported device config: devices[0].pids must be a list"},
        {R"({"devices": [{"name": "Oak", "vid": "0x3A7F", "pids": ["0x1", 2]}]})",
         "Unsupported device config: devices[0].pids[1] must be a text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureText([&] { UnsupportedDeviceConfigLoader::LoadModes(c.first); }), c.second) << c.first;
    }
}

TEST(UnsupportedDeviceConfigLoader, TextThatIsNoJsonFailsSayingSo) {
    for (const std::string json : {"", "{", R"({"devices": [],})", "{\"devices\": []} // note"}) {
        // Just the beginning is compared, since the rest of the message may carry the parser's own
        // wording. A trailing comma and a comment both count as invalid.
        EXPECT_THAT(failureText([&] { UnsupportedDeviceConfigLoader::LoadModes(json); }),
                    testing::StartsWith("Unsupported device config is not valid JSON: "))
            << json;
    }
}

TEST(UnsupportedDeviceConfigLoader, BuiltInListHasTheTenEntriesInOrder) {
    const auto modes = UnsupportedDeviceConfigLoader::LoadModes();
    const std::vector<std::pair<std::string, std::size_t>> entries = {
        {"Spruce", 4}, {"CedarPro", 2},  {"HazelPro", 2},  {"CedarSlim", 1},     {"Hazel2", 2},
        {"Larch", 2},  {"CedarMini", 2}, {"CedarCore", 2}, {"RowanProCore", 20}, {"Poplar_8K", 2},
    };
    // Neighbouring modes with the same name are counted as one entry. An entry whose modes were
    // split up would appear twice and fail the comparison, so the order is checked along with the
    // counts, which add up to 39 modes.
    std::vector<std::pair<std::string, std::size_t>> found;
    for (const auto& mode : modes) {
        if (found.empty() || found.back().first != mode.DeviceName) found.emplace_back(mode.DeviceName, 0);
        ++found.back().second;
        EXPECT_EQ(mode.Vid, 0x3A7F) << mode.DeviceName;
    }
    EXPECT_EQ(found, entries);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front().Pid, 0x1501);

    // Exactly one product id stands in two entries: CedarPro's and HazelPro's.
    std::multiset<std::int32_t> pids;
    // The multiset keeps repeated ids so that they can be counted, and the set below visits each
    // distinct id once.
    for (const auto& mode : modes) pids.insert(mode.Pid);
    std::vector<std::int32_t> shared;
    for (const auto pid : std::set<std::int32_t>(pids.begin(), pids.end())) {
        if (pids.count(pid) > 1) shared.push_back(pid);
    }
    ASSERT_EQ(shared.size(), 1U);
    std::vector<std::string> holders;
    for (const auto& mode : modes) {
        if (mode.Pid == shared.front()) holders.push_back(mode.DeviceName);
    }
    // Holders are collected in list order, so this also shows that the CedarPro entry precedes the
    // HazelPro one and that neither lists the shared id twice.
    EXPECT_EQ(holders, (std::vector<std::string>{"CedarPro", "HazelPro"}));
}

TEST(UnsupportedDeviceConfigLoader, BuiltInListIsIndentedWithIdsInFourUpperCaseDigits) {
    const auto text = ManifestResources::Find(UnsupportedDeviceConfigLoader::ResourceName);
    ASSERT_TRUE(text.has_value());
    const auto json = nlohmann::ordered_json::parse(*text);
    // Writing the parsed list out again must give the same text, which fixes the indentation at
    // two spaces and requires one newline at the end, as dump adds none. The ordered type is
    // needed because the plain one would sort the members by name.
    EXPECT_EQ(json.dump(2) + "\n", std::string(*text));
    const std::regex id("0x[0-9A-F]{4}");
    for (const auto& entry : json.at("devices")) {
        // The whole string has to match, so 0x1f, 0x01F and 0x0001F would all be rejected here,
        // although the loader's parser takes lower case and other lengths.
        EXPECT_TRUE(std::regex_match(entry.at("vid").get<std::string>(), id)) << entry.dump();
        for (const auto& pid : entry.at("pids")) EXPECT_TRUE(std::regex_match(pid.get<std::string>(), id)) << pid;
    }
}

// A lookup that finds nothing gives an empty optional and does not throw, for an unknown name as
// for an empty one.
TEST(ManifestResources, NoResourceOfAnotherName) {
    EXPECT_FALSE(ManifestResources::Find("Orv.Velmora.Dravin2_0.Core.Devices.Unsupported.missing.json").has_value());
    EXPECT_FALSE(ManifestResources::Find("").has_value());
}

}  // namespace catalogue_loader_tests
