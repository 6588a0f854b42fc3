/*
 * Checks how ProfileProxy::FormatVersion turns version bytes into dotted text.
 */
#include "Core/Devices/ProfileProxy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(FormatVersion, LeadingZerosGoAndEachCharacterIsOnePart) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string version;
    };
    // Zeros go at the front alone: 0105 becomes 1.0.5 and 1000 keeps its three. Parts are
    // characters, not bytes, so the pair C3 A9 stays one part.
    const std::vector<Case> cases{
        {{'0', '1', '0', '5'}, "1.0.5"},
        {{'0', '2', '1', '1'}, "2.1.1"},
        {{'1', '0', '0', '0'}, "1.0.0.0"},
        {{'0', '0', '0', '0'}, ""},
        {{}, ""},
        {{'0', 'A', '1'}, "A.1"},
        // A byte that is no UTF-8 is one replacement character.
        {{'0', 0xFF, '3'}, "\xEF\xBF\xBD.3"},
        {{'0', 0xC3, 0xA9, '2'}, "\xC3\xA9.2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Dravin::Devices::ProfileProxy::FormatVersion(c.bytes), c.version)
            << std::string(c.bytes.begin(), c.bytes.end());
    }
}

}  // namespace
