// The built program, headless, with a page that shares text through the browser's
// clipboard: what it copies enciphered comes back deciphered, text of others does not.

#include "ProgramRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace Dravin::Testing
