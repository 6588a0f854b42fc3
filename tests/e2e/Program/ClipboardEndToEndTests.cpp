// The built program, headless, with a page that shares text through the browser's
// clipboard: what it copies enciphered comes back deciphered, text of others does not; and
// with one that floods it.

#include "ProgramRun.h"
#include "RunningProgram.h"
#include "fixtures/Processes.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(ClipboardEndToEnd, EncipheredTextComesBackAndForeignTextDoesNot) {
    const auto run = ProgramRun::RunPage("clipboard/index.html");

    ASSERT_TRUE(run.outcome.exited) << "the program did not end by itself";
    EXPECT_EQ(run.outcome.status, 0);
    std::vector<std::string> answers;
    for (const auto& line : run.logLines) {
        if (const auto at = line.find("[Web]"); at != std::string::npos) answers.push_back(line.substr(at));
    }
    EXPECT_THAT(answers, ElementsAre("[Web]copied: true ()", "[Web]pasted: [abc] ()", "[Web]copied: true ()",
                                     "[Web]pasted: [] ()"));
    // Text copied as it is stays out of the log.
    EXPECT_THAT(run.logLines, Not(Contains(HasSubstr("foreign text"))));
}

// The peak of the program's resident memory so far, in kB, from its status.
long peakResidentKb(pid_t pid) {
    std::istringstream status(ProcessFile(pid, "status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

TEST(ClipboardEndToEnd, AFloodOfMegabyteCopiesAndPastesIsAnsweredWholeInLittleMemory) {
    TempFolder local;
    RunningProgram program("clipboardflood/index.html", local.Path());
    const auto answers = program.WaitForLog("[Web]answers: ");
    ASSERT_TRUE(answers) << LogTextOf(local.Path());
    const long peak = peakResidentKb(program.Program().Pid());
    program.Program().Signal(SIGTERM);
    EXPECT_EQ(program.WaitForEnd(), 0);

    const auto counts = nlohmann::json::parse(answers->substr(0, answers->rfind(" (")));
    EXPECT_EQ(counts["pasted"], 20);
    EXPECT_EQ(counts["copied"].get<int>() + counts["failed"].get<int>(), 100);
    EXPECT_GE(counts["copied"].get<int>(), 1) << "the copies let in are written";
    EXPECT_THAT(LogTextOf(local.Path()), HasSubstr("is refused: one is under way and 3 more wait their turn"));
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 100 * 1024) << "kB at the most";
}

}  // namespace
}  // namespace Dravin::Testing
