// The built program, headless, with a page of the test's own that greets and then asks
// the program to end.

#include "fixtures/ChildProgram.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;

// The program with `arguments` and the extra `variables`, killed if still running
// after `limit`.
ChildProgram::Outcome runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& variables,
                                 std::chrono::milliseconds limit) {
    return ChildProgram::Run(DRAVIN_PROGRAM, arguments, variables, limit);
}

std::vector<std::string> logLines(const std::filesystem::path& folder) {
    std::vector<std::string> lines;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
}

// Where each of `texts` first appears in `lines`, in order; npos for a text missing
// after the one before it.
std::vector<std::size_t> positionsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts) {
    std::vector<std::size_t> positions;
    std::size_t from = 0;
    for (const auto& text : texts) {
        std::size_t found = std::string::npos;
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) {
                found = i;
                break;
            }
        }
        positions.push_back(found);
        if (found != std::string::npos) from = found + 1;
    }
    return positions;
}

TEST(ProgramEndToEnd, ThePageGreetsAsksToExitAndTheProgramEndsWithItsStartLinesLogged) {
    TempFolder install;
    TempFolder local;
    std::filesystem::create_directories(install.Path() / "Web");
    std::filesystem::copy_file(std::filesystem::path(DRAVIN_TEST_PAGES) / "index.html",
                               install.Path() / "Web" / "index.html");

    const auto outcome = runProgram({"--headless"},
                                    {"DRAVIN_INSTALL_DIR=" + install.Path().string(),
                                     "DRAVIN_LOCAL_DIR=" + local.Path().string()},
                                    60s);

    ASSERT_TRUE(outcome.exited) << "the program did not end by itself";
    EXPECT_EQ(outcome.status, 0);
    EXPECT_LT(outcome.took, 20s);
    const auto lines = logLines(local.Path() / "Logs");
    const std::vector<std::string> expected{"App started, V",
                                            "WebView2 环境创建成功",
                                            "导航到 Entrance 页面...",
                                            "WebMessageReceived, helloFromAnothorSide",
                                            "WebMessageReceived, exitApp"};
    const auto positions = positionsInOrder(lines, expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(positions[i], std::string::npos) << "missing, or out of order: " << expected[i];
    }
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains(::testing::HasSubstr("[ERR]"))));
}

TEST(ProgramEndToEnd, AnUnknownOptionIsRefusedBeforeAnythingStarts) {
    TempFolder local;
    const auto outcome = runProgram({"--no-such-option"}, {"DRAVIN_LOCAL_DIR=" + local.Path().string()}, 10s);

    ASSERT_TRUE(outcome.exited);
    EXPECT_NE(outcome.status, 0);
    EXPECT_FALSE(std::filesystem::exists(local.Path() / "Logs"));
}

}  // namespace
}  // namespace Dravin::Testing
