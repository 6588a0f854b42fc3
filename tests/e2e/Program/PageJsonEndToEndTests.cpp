// The built program, headless, with a page that sends scalars in other forms than the
// records declare: a device id as a number, a null address in a console line.

#include "ProgramRun.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(PageJsonEndToEnd, ANumericDeviceIdAndANullAddressReachTheirActions) {
    TempFolder install;
    TempFolder local;
    ProgramRun::InstallPage(install.Path(), "lenient/index.html");

    const auto outcome = ProgramRun::Run({"--headless"},
                                          {"DRAVIN_INSTALL_DIR=" + install.Path().string(),
                                           "DRAVIN_LOCAL_DIR=" + local.Path().string()},
                                          60s);

    ASSERT_TRUE(outcome.exited) << "the program did not end by itself";
    EXPECT_EQ(outcome.status, 0);
    const auto lines = ProgramRun::LogLines(local.Path() / "Logs");
    EXPECT_THAT(lines, Contains(HasSubstr("No handler registered for event switchProfile/17")));
    EXPECT_THAT(lines, Contains(HasSubstr("[Web]a line of the lenient page ()")));
    EXPECT_THAT(lines, Contains(HasSubstr("WebMessageReceived, exitApp")));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("FormatException"))));
}

}  // namespace
}  // namespace Dravin::Testing
