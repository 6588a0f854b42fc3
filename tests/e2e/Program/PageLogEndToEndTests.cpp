// The built program, headless, with pages that write what a page should not be able to
// write into the log: more than a log file holds, control characters, unpaired
// surrogates, floods of every request that takes text.

#include "Core/Architecture/Logger/UntrustedText.h"
#include "ProgramRun.h"
#include "fixtures/TempFolder.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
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
    EXPECT_THAT(run.logLines,
                Contains(HasSubstr("The page's log lines used up their budget of 1048576 bytes a minute")));
    EXPECT_THAT(run.logLines, Contains(HasSubstr("WebMessageReceived, exitApp")));
}

// Every device request and every bridge action that takes text, a few times each with a
// megabyte that forges a line and holds ESC and NUL, thousands of messages and hundreds of
// log uploads that cannot be sent: what the page chose is cut and escaped wherever it is
// written, what it caused is counted, and no earlier day is lost.
TEST(PageLogEndToEnd, AHostilePageLeavesEveryEarlierDayAndTheStartLinesAndOnlyBoundedEscapedLines) {
    TempFolder install;
    TempFolder local;
    ProgramRun::InstallPage(install.Path(), "hostile/index.html");
    const auto scenario = install.Path() / "scenario.json";
    TempFolder::Write(scenario, R"({"from": "listening", "controllers": [{"model": "RowanPro"}]})");
    const auto logs = local.Path() / "Logs";
    std::filesystem::create_directories(logs);
    std::set<std::string> earlier;
    for (int day = 1; day <= 30; ++day) {
        earlier.insert(fmt::format("Log - 202001{:02}.log", day));
        TempFolder::Write(logs / *earlier.rbegin(), "an earlier day\r\n");
    }
    const auto outcome =
        ProgramRun::Run({"--headless", "--scenario", scenario.string()},
                        {"DRAVIN_INSTALL_DIR=" + install.Path().string(), "DRAVIN_LOCAL_DIR=" + local.Path().string()},
                        std::chrono::minutes(3));

    ASSERT_TRUE(outcome.exited) << "the program did not end by itself";
    EXPECT_EQ(outcome.status, 0);
    std::uintmax_t written = 0;
    for (const auto& name : ProgramRun::FileNames(logs)) {
        if (earlier.erase(name) == 1) {
            EXPECT_EQ(TempFolder::ReadAll(logs / name), "an earlier day\r\n") << name;
        } else {
            written += std::filesystem::file_size(logs / name);
        }
    }
    EXPECT_THAT(earlier, ::testing::IsEmpty()) << "earlier days deleted";
    // Four megabytes of page text were posted to each of some twenty roads; the page's
    // lines take a megabyte a minute.
    EXPECT_LT(written, 6u << 20);
    const auto lines = ProgramRun::LogLines(logs);
    EXPECT_THAT(lines, Contains(HasSubstr("App started, V")));
    EXPECT_THAT(lines, Contains(HasSubstr("The application ends (the page's exitApp); exit status 0")));
    for (const std::string counted :
         {"WebMessageReceived, loadConfig", "WebMessageReceived, uploadLogs", "The log upload cannot be sent"}) {
        EXPECT_THAT(lines, Contains(HasSubstr("more lines of \"" + counted + "\" in the last second were counted")))
            << counted;
    }
    for (const auto& line : lines) {
        EXPECT_FALSE(holdsRawControl(line)) << line.substr(0, 200);
        // A console line quotes two of the page's texts, each cut.
        EXPECT_LT(line.size(), 2 * Architecture::Logger::UntrustedText::MaxLogBytes + 2048) << line.substr(0, 200);
        EXPECT_FALSE(line.starts_with("[2020-01-01")) << "a line of the page's own";
    }
}

TEST(PageLogEndToEnd, ControlCharactersFromThePageReachTheLogEscaped) {
    const auto run = ProgramRun::RunPage("controls/index.html");

    ASSERT_TRUE(run.outcome.exited) << "the program did not end by itself";
    EXPECT_EQ(run.outcome.status, 0);
    const auto& lines = run.logLines;
    EXPECT_THAT(lines,
                Contains(HasSubstr(R"([Web]ctl:\x00\x07\x1B[31m\x09\x7F\u0085\u009B\u2028\u2029:end (u\x1Bv))")));
    EXPECT_THAT(lines,
                Contains(HasSubstr(R"(unexpected action: ctl\x1B[2J, actions: )" + std::string(GreetingAction) + ",")));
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
