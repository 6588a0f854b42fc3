/*
 * Holds the project's JSON writers to the library's own output, byte for byte. Expected texts come
 * from dumping the same value compactly; actual texts come from appending to a string. Quoted
 * strings are tried with fixed cases and with seeded random bytes, whole values with one list that
 * mixes kinds and nesting.
 */
#include "Core/Architecture/Basic/CompactJsonWriter.h"
#include "Core/Architecture/Basic/JsonString.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using Dravin::Architecture::Basic::CompactJsonWriter;
using Dravin::Architecture::Basic::JsonString;
using nlohmann::json;

namespace {

// Indent -1 keeps the dump on one line and false leaves non-ASCII characters unescaped. The
// replace handler is needed because the default one throws on ill-formed UTF-8.
std::string libraryDump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The six characters of the prefix show that the writer appends: had it cleared the string,
// substr(6) would cut into the quoted text or throw.
std::string writtenByJsonString(std::string_view text) {
    std::string out = "prefix";
    JsonString::AppendQuoted(out, text);
    return out.substr(6);
}

}  // namespace

TEST(JsonString, WritesWhatTheLibraryWritesWithReplacement) {
    const std::vector<std::string> cases{
        "",
        "plain",
        "say(\"hi\")\\n",
        std::string("\0\x01\x1f\x7f\b\f\n\r\t/", 11),
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE",
        "\xff",
        "a\xF1\x80\x80\xE1\x80\xC2\x62\x80",
        "\xED\xA0\x80 \xC0\xAF \xE0\x80\x41 \xF4\x90\x80\x80",
        "cut \xE2\x82",
        std::string(5000, '"'),
        std::string(3000, '\x01'),
    };
    for (const auto& text : cases)
        EXPECT_EQ(writtenByJsonString(text), libraryDump(text)) << testing::PrintToString(text);
}

TEST(JsonString, AgreesWithTheLibraryOnAnyBytes) {
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(36);
    // Bytes biased towards the ones that need care: quotes, controls and UTF-8 leads.
    const std::string alphabet = "\"\\\n\x01\x7f aZ\x80\xBF\xC2\xDF\xE0\xED\xEF\xF0\xF4\xF5\xFF\xA0\x90";
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 40, ' ');
        for (auto& c : text) c = alphabet[random() % alphabet.size()];
        ASSERT_EQ(writtenByJsonString(text), libraryDump(text)) << testing::PrintToString(text);
    }
}

TEST(JsonString, SaysWhetherTheTextWasWellFormed) {
    std::string out;
    EXPECT_TRUE(JsonString::AppendQuoted(out, "caf\xC3\xA9"));
    EXPECT_FALSE(JsonString::AppendQuoted(out, "caf\xC3"));
    // Both calls append, the one returning false too: its lone lead byte C3 is written as U+FFFD,
    // bytes EF BF BD.
    EXPECT_EQ(out, "\"caf\xC3\xA9\"\"caf\xEF\xBF\xBD\"");
}

TEST(CompactJsonWriter, WritesWhatTheLibraryWritesCompactly) {
    // NaN has no JSON form and the library dumps it as null; ill-formed bytes in a key are
    // replaced like those in a value.
    const std::vector<json> cases{
        json::object(),
        json::array(),
        nullptr,
        true,
        -42,
        std::numeric_limits<std::uint64_t>::max(),
        std::numeric_limits<std::int64_t>::min(),
        0.5,
        1e300,
        std::nan(""),
        "text with \"quotes\" and \xff",
        json{{"expression", "window.vueApp.dispatch(\"clearDevice\")"},
             {"returnByValue", true},
             {"nested", {{"list", {1, "two", nullptr, json::object(), json::array({json::array()})}}}},
             {"bad \xC3 key", 1}},
    };
    for (const auto& value : cases) {
        std::string out;
        CompactJsonWriter::Append(out, value);
        EXPECT_EQ(out, libraryDump(value));
    }
}
