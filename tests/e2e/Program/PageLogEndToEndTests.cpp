// The built program, headless, with pages that write what a page should not be able to
// write into the log: control characters, unpaired surrogates.

#include "ProgramRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace Dravin::Testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// A control character, DEL, a C1 control or a line or paragraph separator, as UTF-8.
bool holdsRawControl(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) return true;
        if (line.substr(i, 3) == "\xE2\x80\xA8" || line.substr(i, 3) == "\xE2\x80\xA9") return true;
    }
    return false;
}

TEST(PageLogEndToEnd, ControlCharactersFromThePageReachTheLogEscaped) {
    const auto run = ProgramRun::RunPage("controls/index.html");

    ASSERT_TRUE(run.outcome.exited) << "the program did not end by itself";
    EXPECT_EQ(run.outcome.status, 0);
    const auto& lines = run.logLines;
    EXPECT_THAT(lines, Contains(HasSubstr(R"([Web]ctl:\x00\x07\x1B[31m\x09\x7F\u0085\u009B\u2028\u2029:end (u\x1Bv))")));
    EXPECT_THAT(lines, Contains(HasSubstr(R"(unexpected action: ctl\x1B[2J, actions: helloFromAnothorSide,)")));
    EXPECT_THAT(lines, Contains(HasSubstr(R"(Set language code: de\x00DE)")));
    for (const auto& line : lines) EXPECT_FALSE(holdsRawControl(line)) << line;
}

TEST(PageLogEndToEnd, UnpairedSurrogatesCostTheirCharacterNotTheMessage) {
    const auto run = ProgramRun::RunPage("surrogates/index.html");

    ASSERT_TRUE(run.outcome.exited) << "the program did not end by itself";
    EXPECT_EQ(run.outcome.status, 0);
    const auto& lines = run.logLines;
    EXPECT_THAT(lines, Contains(HasSubstr("[Web]lone \xEF\xBF\xBD high and \xEF\xBF\xBD low ()")));
    // The stored configuration, as the next greeting's answer reports it.
    EXPECT_THAT(lines, Contains(HasSubstr("[Web]config: {\\n")));
    EXPECT_THAT(lines, Contains(HasSubstr("\"name\": \"x\xEF\xBF\xBDy\"")));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("unexpected message"))));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("[ERR]"))));
}

}  // namespace
}  // namespace Dravin::Testing
