#include "ProgramRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using ::testing::Contains;

// Without a display nobody can focus the window, so the browser emulates a focused page:
// what waits for the user's attention (the controllers' command queue) runs as it would
// for someone looking at the window.
TEST(FocusEndToEnd, AHeadlessRunTellsThePageItHasTheFocus) {
    const auto run = ProgramRun::RunPage("focus/index.html");

    ASSERT_TRUE(run.outcome.exited) << "the program did not end by itself";
    std::vector<std::string> reports;
    for (const auto& line : run.logLines) {
        if (const auto at = line.find("[Web]focus: "); at != std::string::npos) reports.push_back(line.substr(at));
    }
    EXPECT_THAT(reports, Contains("[Web]focus: true ()"));
}

}  // namespace
}  // namespace Dravin::Testing
