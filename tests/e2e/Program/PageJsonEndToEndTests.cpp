// The built program, headless, with a page that sends scalars in other forms than the
// records declare: a device id as a number, a null address in a console line.

#include "ProgramRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Dravin::Testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(PageJsonEndToEnd, ANumericDeviceIdAndANullAddressReachTheirActions) {
    const auto run = ProgramRun::RunPage("lenient/index.html");

    ASSERT_TRUE(run.outcome.exited) << "the program did not end by itself";
    EXPECT_EQ(run.outcome.status, 0);
    const auto& lines = run.logLines;
    EXPECT_THAT(lines, Contains(HasSubstr("No handler registered for event switchProfile/17")));
    EXPECT_THAT(lines, Contains(HasSubstr("[Web]a line of the lenient page ()")));
    EXPECT_THAT(lines, Contains(HasSubstr("WebMessageReceived, exitApp")));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("FormatException"))));
}

}  // namespace
}  // namespace Dravin::Testing
