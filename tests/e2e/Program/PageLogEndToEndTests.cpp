// The built program, headless, with pages that write what a page should not be able to
// write into the log: more than a log file holds, control characters, unpaired
// surrogates.

#include "ProgramRun.h"
#include "fixtures/TempFolder.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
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

TEST(PageLogEndToEnd, AFloodOfConsoleLinesRollsNoEarlierDayAwayAndTheProgramsOwnLinesGoOn) {
    // Earlier days up to one file short of the retention: one roll would delete the oldest.
    std::vector<std::string> earlier;
    for (int day = 1; day <= 30; ++day) earlier.push_back(fmt::format("Log - 202001{:02}.log", day));
    const auto run = ProgramRun::RunPage("flood/index.html", {}, HangLimit, [&](const std::filesystem::path& local) {
        std::filesystem::create_directories(local / "Logs");
        for (const auto& name : earlier) {
            TempFolder::Write(local / "Logs" / name, "an earlier day\r\n");
        }
    });

    ASSERT_TRUE(run.outcome.exited) << "the program did not end by itself";
    EXPECT_EQ(run.outcome.status, 0);
    EXPECT_THAT(run.logFiles, IsSupersetOf(earlier));
    const auto pageLines = std::count_if(run.logLines.begin(), run.logLines.end(), [](const std::string& line) {
        return line.find("[Web]") != std::string::npos;
    });
    EXPECT_GT(pageLines, 0);
    EXPECT_LT(pageLines, 50) << "200 lines of 65 KB were posted; a megabyte of them fits in a minute";
    EXPECT_THAT(run.logLines, Contains(HasSubstr("The page's log lines used up their budget of 1048576 bytes a minute")));
    EXPECT_THAT(run.logLines, Contains(HasSubstr("WebMessageReceived, exitApp")));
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
