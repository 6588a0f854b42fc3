// The built program, headless, with a page that shares text through the browser's
// clipboard: what it copies enciphered comes back deciphered, text of others does not.

#include "ProgramRun.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

TEST(ClipboardEndToEnd, EncipheredTextComesBackAndForeignTextDoesNot) {
    TempFolder install;
    TempFolder local;
    ProgramRun::InstallPage(install.Path(), "clipboard/index.html");

    const auto outcome = ProgramRun::Run({"--headless"},
                                          {"DRAVIN_INSTALL_DIR=" + install.Path().string(),
                                           "DRAVIN_LOCAL_DIR=" + local.Path().string()},
                                          60s);

    ASSERT_TRUE(outcome.exited) << "the program did not end by itself";
    EXPECT_EQ(outcome.status, 0);
    std::vector<std::string> answers;
    for (const auto& line : ProgramRun::LogLines(local.Path() / "Logs")) {
        const auto at = line.find("[Web]");
        if (at != std::string::npos) answers.push_back(line.substr(at, line.find_last_not_of("\r\n") + 1 - at));
    }
    EXPECT_THAT(answers, ::testing::ElementsAre("[Web]copied: true ()", "[Web]pasted: [abc] ()",
                                                "[Web]copied: true ()", "[Web]pasted: [] ()"));
    const auto lines = ProgramRun::LogLines(local.Path() / "Logs");
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.find("foreign text") != std::string::npos; }));
}

}  // namespace
}  // namespace Dravin::Testing
