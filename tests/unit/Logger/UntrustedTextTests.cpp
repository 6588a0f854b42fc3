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

std::string tail(const std::string& text) { return text.substr(text.size() - std::min<std::size_t>(40, text.size())); }

class UntrustedTextTable : public testing::TestWithParam<Case> {};

TEST_P(UntrustedTextTable, GivesTheLogForm) {
    const Case& c = GetParam();
    const std::string written = UntrustedText::ForLog(c.text);
    EXPECT_EQ(written.size(), c.expected.size());
    EXPECT_TRUE(written == c.expected) << "ends with " << tail(written) << ", not " << tail(c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UntrustedTextTable,
    testing::Values(
        Case{"Empty", "", ""},
        Case{"ShortUnchanged", "ready {0} \"quoted\" \\n 升级", "ready {0} \"quoted\" \\n 升级"},
        Case{"LineBreaksEscaped", "a\r\nb\nc\rd\n", "a\\r\\nb\\nc\\rd\\n"},
        Case{"ExactlyTheLimitUnchanged", std::string(limit, 'x'), std::string(limit, 'x')},
        Case{"FourByteCharacterEndingAtTheLimit", std::string(limit - 4, 'x') + "😀",
             std::string(limit - 4, 'x') + "😀"},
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
                 for (std::size_t i = 0; i < limit; ++i) escaped += "\\n";
                 return escaped + "… [4 bytes left out]";
             }()},
        Case{"TenMegabytesCut", std::string(10'000'000, 'z'),
             std::string(limit, 'z') + "… [" + std::to_string(10'000'000 - limit) + " bytes left out]"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dravin::Architecture::Logger
