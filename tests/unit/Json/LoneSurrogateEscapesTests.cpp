#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Basic/LoneSurrogateEscapes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Dravin::Architecture::Basic::FormatException;
using Dravin::Architecture::Basic::JsonMapper;
using Dravin::Architecture::Basic::LoneSurrogateEscapes;

namespace {

const std::string fffd = "\xEF\xBF\xBD";

struct Case {
    std::string json;
    // What the string value reads as; nothing where the text stays as it is.
    std::optional<std::string> replaced;
    // The parsed first array element in UTF-8, expected whether or not the text needed rewriting.
    std::string value;
};

TEST(LoneSurrogateEscapes, OnlyUnpairedSurrogatesBecomeTheReplacementCharacter) {
    const std::vector<Case> cases{
        {R"(["a\ud800b"])", R"(["a\uFFFDb"])", "a" + fffd + "b"},
        {R"(["\uDC00"])", R"(["\uFFFD"])", fffd},
        {R"(["\ud800"])", R"(["\uFFFD"])", fffd},
        {R"(["\ud800\u0041"])", R"(["\uFFFD\u0041"])", fffd + "A"},
        {R"(["\udc00\ud800"])", R"(["\uFFFD\uFFFD"])", fffd + fffd},
        {R"(["\ud800\ud83d\ude00"])", R"(["\uFFFD\ud83d\ude00"])", fffd + "\xF0\x9F\x98\x80"},
        {R"(["\ud83d\ude00"])", std::nullopt, "\xF0\x9F\x98\x80"},
        {R"(["\ud800\n"])", R"(["\uFFFD\n"])", fffd + "\n"},
        // An escaped backslash followed by letters is no escape.
        {R"(["\\ud800"])", std::nullopt, "\\ud800"},
        {R"(["\\\ud800"])", R"(["\\\uFFFD"])", "\\" + fffd},
        {R"(["\"\ud800"])", R"(["\"\uFFFD"])", "\"" + fffd},
        {R"(["plain \u00e9"])", std::nullopt, "plain \xC3\xA9"},
        {R"(["ud800"])", std::nullopt, "ud800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(LoneSurrogateEscapes::Replaced(c.json), c.replaced);
        // ParseText gets the original text, so it has to deal with the lone halves itself.
        EXPECT_EQ(JsonMapper::ParseText(c.json).at(0).get<std::string>(), c.value);
    }
}

TEST(LoneSurrogateEscapes, KeysAndNestedValuesAreReadTooAndBrokenJsonStaysRefused) {
    const auto document = JsonMapper::ParseText(R"({"k\udfff": {"message": ["x\ud800"]}, "n": 1})");
    EXPECT_EQ(document.at("k" + fffd).at("message").at(0), "x" + fffd);
    EXPECT_EQ(document.at("n"), 1);
    // An unclosed string, an escape with two hex digits, an escape outside a string and one
    // without hex digits: a replaceable half in the same text must not hide these errors.
    for (const std::string broken : {R"(["\ud800)", R"(["\ud8"])", R"(["\ud800"] \u)", R"(["\ud800\uZZZZ"])"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(JsonMapper::ParseText(broken), FormatException);
    }
}

}  // namespace
