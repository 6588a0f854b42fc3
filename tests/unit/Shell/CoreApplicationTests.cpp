/*
 * Checks CoreApplication::Exit, both for real and overridden. A real exit would end the test run,
 * so the test binary starts itself again as a child with the variable in ExitVariable set. A
 * static initialiser in the child sees it, prepares log, browser and end actions, and exits before
 * main. The child leaves its traces as files in the given folder, and the parent reads them once
 * the child has ended. The overridden exit is tested in this process.
 */
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/LogHelper.h"
#include "Platform/AppModel/CoreApplication.h"
#include "fixtures/ChildProgram.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace Dravin::Platform::AppModel {
namespace {

using Testing::TempFolder;

// Both a switch and an argument: unset means an ordinary test run, and its value is the folder the
// child writes to.
constexpr const char* ExitVariable = "DRAVIN_TEST_EXIT_FOLDER";

class MarkingBrowser final : public IBrowserTermination {
public:
    explicit MarkingBrowser(std::filesystem::path marker) : marker_(std::move(marker)) {}
    // A file stream that cannot be opened sets its fail state instead of throwing, which suits
    // noexcept.
    void TerminateBrowser() noexcept override { std::ofstream(marker_) << "ended"; }

private:
    std::filesystem::path marker_;
};

// Writes a file when static objects are torn down, which the fast exit must not do.
struct TeardownWitness {
    std::filesystem::path file;
    ~TeardownWitness() {
        // The path is empty in an ordinary test run, so only the child could leave this file.
        if (!file.empty()) std::ofstream(file) << "static destructors ran";
    }
};
// Must stay above isExitChild: statics in one file are built in order, and the initialiser below
// assigns to this object.
TeardownWitness witness;

// The child of the exit test: logs, keeps a thread busy and exits. Runs before main.
[[maybe_unused]] const bool isExitChild = [] {
    const char* folder = std::getenv(ExitVariable);
    if (folder == nullptr) return false;
    witness.file = std::filesystem::path(folder) / "teardown";
    // Comes before the first log line, so that all the child's lines can reach the files the
    // parent reads.
    Architecture::Logger::LogHelper::ConfigureLogger(std::filesystem::path(folder) / "Logs");
    Architecture::Logger::Log::Information("last line before exit");
    CoreApplication::SetBrowserTermination(std::make_shared<MarkingBrowser>(std::filesystem::path(folder) / "browser"));
    CoreApplication::AtOrderlyEnd([] { Architecture::Logger::Log::Information("the first action at the end"); });
    // Throws between two actions that log, to show that a failing action is reported and does not
    // keep the next one from running.
    CoreApplication::AtOrderlyEnd([] { throw std::runtime_error("the second action at the end failed"); });
    CoreApplication::AtOrderlyEnd([] { Architecture::Logger::Log::Information("the third action at the end"); });
    static std::atomic<long> spins{0};
    // Detached and endless, so Exit has to flush the log and end the process while another thread
    // is still logging. The counter is static, so the thread needs no capture.
    std::thread([] {
        for (;;) {
            ++spins;
            Architecture::Logger::Log::Debug("still running");
        }
    }).detach();
    CoreApplication::Exit("the exit test is done", 3);
    return false;
}();

// The log's last line: another thread logs on until the process ends.
TEST(CoreApplication, ExitFlushesTheLogEndsTheBrowserAndSkipsStaticTeardownWithItsStatus) {
    TempFolder folder;
    // Appended piecewise: g++ 12 warns falsely on a chain of string additions here.
    std::string exitVariable = ExitVariable;
    exitVariable.append("=").append(folder.Path().string());
    // /proc/self/exe names the running test binary. The time limit keeps a child that never exits
    // from blocking the test run.
    const auto child = Testing::ChildProgram::Run("/proc/self/exe", {}, {exitVariable}, std::chrono::seconds(60));
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.status, 3);

    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "browser"), "ended");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "teardown"));
    std::string logs;
    for (const auto& file : std::filesystem::directory_iterator(folder.Path() / "Logs")) {
        logs += TempFolder::ReadAll(file.path());
    }
    EXPECT_THAT(logs, ::testing::HasSubstr("last line before exit"));
    // The actions at the end ran in order, a failing one logged, before the last line.
    const auto first = logs.find("the first action at the end");
    const auto failed = logs.find("An action at the application's end failed: the second action at the end failed");
    const auto third = logs.find("the third action at the end");
    // A text not found gives npos, the largest value, and would pass as "later" in the comparisons
    // below; hence these checks first.
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(failed, std::string::npos);
    ASSERT_NE(third, std::string::npos);
    EXPECT_LT(first, failed);
    EXPECT_LT(failed, third);
    EXPECT_LT(third, logs.rfind("The application ends"));
    ASSERT_TRUE(logs.ends_with("\r\n"));
    // With the final line break gone, the last '\n' is the one before the last line. If there is
    // none, npos + 1 wraps to 0 and the whole text is taken.
    logs.resize(logs.size() - 2);
    const auto last = logs.substr(logs.rfind('\n') + 1);
    EXPECT_THAT(last, ::testing::HasSubstr("] [INF] ["));
    EXPECT_THAT(last, ::testing::EndsWith("] The application ends (the exit test is done); exit status 3"));
}

TEST(CoreApplication, AnOverriddenExitRunsInsteadOfEndingTheProcess) {
    std::vector<std::pair<std::string, int>> ends;
    // The callback refers to the local `ends`, so the override has to be removed before this test
    // returns.
    CoreApplication::OverrideExit([&](std::string_view reason, int status) { ends.emplace_back(reason, status); });
    // Without a status the exit counts as a success, 0.
    CoreApplication::Exit("asked");
    CoreApplication::Exit("failed", 2);
    CoreApplication::OverrideExit(nullptr);
    EXPECT_EQ(ends, (std::vector<std::pair<std::string, int>>{{"asked", 0}, {"failed", 2}}));
}

}  // namespace
}  // namespace Dravin::Platform::AppModel
