/*
 * Checks how text is made fit for the log: control characters and malformed bytes come out as
 * visible escapes, and text over the byte limit is cut with a notice of how much was left out.
 * Each table row pairs an input with its exact output, and one parameterised test runs them all.
 * Inputs are built around the limit constant, so the rows at the boundary follow it when it
 * changes.
 */
#include "Core/Architecture/Logger/UntrustedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace Dravin::Architecture::Logger {
namespace {

constexpr std::size_t limit = UntrustedText::MaxLogBytes;

struct Case {
    const char* name;
    std::string text;
    std::string expected;
};

// Failure messages show the case's name and the text's end, not its 64 KB.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Returns at most the last 40 bytes. Taking the minimum keeps the subtraction from wrapping below
// zero on shorter text. The result may begin in the middle of a multi-byte character, so it serves
// messages only.
std::string tail(const std::string& text) { return text.substr(text.size() - std::min<std::size_t>(40, text.size())); }

class UntrustedTextTable : public testing::TestWithParam<Case> {};

TEST_P(UntrustedTextTable, GivesTheLogForm) {
    const Case& c = GetParam();
    const std::string written = UntrustedText::ForLog(c.text);
    EXPECT_EQ(written.size(), c.expected.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings in full on a
    // mismatch. The notice about left-out bytes sits at the end, so the tail is the part worth
    // showing.
    EXPECT_TRUE(written == c.expected) << "ends with " << tail(written) << ", not " << tail(c.expected);
}

// A cut never splits a well-formed character: limit - 1 letters followed by a two-byte character
// exceed the limit by one byte, yet both bytes go and the notice says 2. The notice counts input
// bytes, not characters or escaped output. The last argument turns each row's name into part of
// the test name, so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Texts, UntrustedTextTable,
    testing::Values(
        Case{"Empty", "", ""}, Case{"ShortUnchanged", "ready {0} \"quoted\" \\n 升级", "ready {0} \"quoted\" \\n 升级"},
        Case{"LineBreaksEscaped", "a\r\nb\nc\rd\n", "a\\r\\nb\\nc\\rd\\n"},
        Case{"ExactlyTheLimitUnchanged", std::string(limit, 'x'), std::string(limit, 'x')},
        Case{"FourByteCharacterEndingAtTheLimit", std::string(limit - 4, 'x') + "😀", std::string(limit - 4, 'x') + "😀"},
        Case{"OneByteOverCut", std::string(limit + 1, 'x'), std::string(limit, 'x') + "… [1 bytes left out]"},
        Case{"CutInsideTwoByteCharacter", std::string(limit - 1, 'x') + "é",
             std::string(limit - 1, 'x') + "… [2 bytes left out]"},
        Case{"CutInsideThreeByteCharacter", std::string(limit - 2, 'x') + "€",
             std::string(limit - 2, 'x') + "… [3 bytes left out]"},
        Case{"CutInsideFourByteCharacter", std::string(limit - 1, 'x') + "😀y",
             std::string(limit - 1, 'x') + "… [5 bytes left out]"},
        // The limit counts the page's bytes, before the escapes widen them.
        Case{"LineBreakAtTheLimitEscapedAndCut", std::string(limit - 1, '\n') + "\ntail",
             [] {
                 std::string escaped;
                 // The input holds limit line breaks in a row, the last one being the first byte
                 // of the appended text. All of them are kept and double in width, so only the 4
                 // bytes of "tail" are left out.
                 for (std::size_t i = 0; i < limit; ++i) escaped += "\\n";
                 return escaped + "… [4 bytes left out]";
             }()},
        Case{"TenMegabytesCut", std::string(10'000'000, 'z'),
             std::string(limit, 'z') + "… [" + std::to_string(10'000'000 - limit) + " bytes left out]"},
        Case{"NulEscEscapeSequenceAndBell", std::string("a\0b\x1B[2J\x07", 8), "a\\x00b\\x1B[2J\\x07"},
        Case{"EveryOtherC0ControlAndDel", "\x01\x08\x09\x0B\x0C\x1F\x7F~", "\\x01\\x08\\x09\\x0B\\x0C\\x1F\\x7F~"},
        Case{"LineBreaksKeepTheirOwnEscapes", "\r\x1B\n", "\\r\\x1B\\n"},
        Case{"C1ControlsAsCodePoints", "\xC2\x80\xC2\x85\xC2\x9B[31m\xC2\x9F", "\\u0080\\u0085\\u009B[31m\\u009F"},
        Case{"LineAndParagraphSeparators",
             "a\xE2\x80\xA8"
             "b\xE2\x80\xA9"
             "c",
             "a\\u2028b\\u2029c"},
        Case{"PrintableNeighboursUnchanged", "~\xC2\xA0\xE2\x80\xA7\xE2\x80\xAA\xF0\x9F\x98\x80",
             "~\xC2\xA0\xE2\x80\xA7\xE2\x80\xAA\xF0\x9F\x98\x80"},
        // A lone 0x9B is the control sequence introducer of 8-bit terminals.
        Case{"BytesOfNoCharacterAsHex",
             "a\x9B"
             "2J\xFF\xC3(\xE2\x80",
             "a\\x9B"
             "2J\\xFF\\xC3(\\xE2\\x80"},
        Case{"ControlAtTheLimitEscapedAndCut", std::string(limit - 1, 'x') + "\x1B\x1B",
             std::string(limit - 1, 'x') + "\\x1B… [1 bytes left out]"},
        Case{"IllFormedRunCutAtTheLimit", std::string(limit + 2, '\x80'),
             [] {
                 std::string escaped;
                 // A run of continuation bytes has no lead byte to step back to, so the cut falls
                 // exactly at the limit and leaves out the 2 extra bytes.
                 for (std::size_t i = 0; i < limit; ++i) escaped += "\\x80";
                 return escaped + "… [2 bytes left out]";
             }()}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dravin::Architecture::Logger
