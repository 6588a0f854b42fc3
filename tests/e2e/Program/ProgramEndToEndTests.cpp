// The built program, headless, with pages of the tests' own, in surroundings a user may
// give it: a good installation, a second start, local data it may not change.

#include "ProgramRun.h"
#include "fixtures/HangLimit.h"
#include "fixtures/StartedProgram.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Where each of `texts` first appears in `lines`, in order; npos for a text missing
// after the one before it.
std::vector<std::size_t> positionsInOrder(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& texts) {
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
        // Starting after the match keeps one line from serving two texts. A missing text leaves
        // the start where it was, so the texts after it are still looked for: in {a, c, b} the
        // texts {a, b, c} give 0, 2, npos, since c stands before the place where b was found.
        if (found != std::string::npos) from = found + 1;
    }
    return positions;
}

std::size_t countOf(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// A folder the program may read but not change, for the time of a test: by its mode, or
// for the superuser, whom modes do not stop, by the file system's immutable flag.
class ReadOnlyFolder {
public:
    // The change covers the folder's own entries, not what lies deeper: nothing can be created,
    // removed or renamed directly in it, while files already there and subfolders such as Logs
    // keep their own permissions. Whatever the program must be able to open therefore has to exist
    // before this is constructed.
    explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        if (geteuid() != 0) {
            chmod(folder_.c_str(), 0555);
            applied_ = true;
            return;
        }
        // Stays false where the flag cannot be set, for example on a file system without it or for
        // a superuser lacking the capability; the tests then skip, as their premise would not
        // hold.
        applied_ = setImmutable(true);
    }
    // Also runs when a failed ASSERT returns early from the test body. Declare the object after
    // the ProgramFolders it locks: it is then destroyed first, while the folder still exists.
    ~ReadOnlyFolder() {
        if (!applied_) return;
        if (geteuid() != 0) {
            chmod(folder_.c_str(), 0755);
        } else {
            setImmutable(false);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Applied() const { return applied_; }

private:
    // Reads the flags, changes the one bit and writes them back, so the folder's other attributes
    // survive: 0x80000 becomes 0x80010 when on and 0x80000 again when off.
    bool setImmutable(bool on) const {
        const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // If the read failed, the short circuit keeps the made-up flags from being written over
        // the real ones; the descriptor is closed either way.
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }

    std::filesystem::path folder_;
    bool applied_ = false;
};

// An installed program with a test page and local data of its own.
class ProgramFolders {
public:
    explicit ProgramFolders(const std::filesystem::path& page) { ProgramRun::InstallPage(install_.Path(), page); }

    std::vector<std::string> Variables() const {
        return {"DRAVIN_INSTALL_DIR=" + install_.Path().string(), "DRAVIN_LOCAL_DIR=" + Local().string()};
    }
    std::filesystem::path Local() const { return local_.Path(); }
    std::filesystem::path Logs() const { return Local() / "Logs"; }
    // Lies in the install folder, so it can be created while the local data folder is read-only.
    std::filesystem::path ErrorFile(const std::string& name) const { return install_.Path() / (name + ".stderr"); }
    std::filesystem::path Page() const { return install_.Path() / "Web" / "index.html"; }

    // Given arguments replace the default, so a caller passing its own must name --headless again.
    // Two programs running at once need different names, or they would share one error file.
    StartedProgram Start(const std::string& name, const std::vector<std::string>& arguments = {"--headless"}) const {
        return StartedProgram(DRAVIN_PROGRAM, arguments, Variables(), ErrorFile(name));
    }

    // Reads the logs afresh at each poll, so a line written before the call counts too. Gives
    // false once HangLimit has passed, which lets the caller report the missing line.
    bool WaitForLogLine(const std::string& text) const {
        const auto deadline = std::chrono::steady_clock::now() + HangLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (countOf(ProgramRun::LogLines(Logs()), text) > 0) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

private:
    TempFolder install_;
    TempFolder local_;
};

TEST(ProgramEndToEnd, ThePageGreetsAsksToExitAndTheProgramEndsWithItsStartLinesLogged) {
    const ProgramFolders folders("index.html");
    // How soon it ends is for bench_StartupTime and bench_ExitTime to measure.
    const auto outcome = ProgramRun::Run({"--headless"}, folders.Variables(), HangLimit);

    ASSERT_TRUE(outcome.exited) << "the program did not end by itself";
    EXPECT_EQ(outcome.status, 0);
    const auto lines = ProgramRun::LogLines(folders.Logs());
    const std::vector<std::string> expected{"App started, V", "WebView2 环境创建成功", "导航到 Entrance 页面...",
                                            Greeted, "WebMessageReceived, exitApp"};
    const auto positions = positionsInOrder(lines, expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(positions[i], std::string::npos) << "missing, or out of order: " << expected[i];
    }
    EXPECT_THAT(lines, Not(Contains(HasSubstr("[ERR]"))));
}

TEST(ProgramEndToEnd, HeadlessItSaysOnStandardErrorOnceThePageIsUpAndNotWhenThePageIsMissing) {
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "no page" : "the page");
        const ProgramFolders folders("stays/index.html");
        // Removed after the install, so the program starts normally and the load of the page fails
        // with a 404.
        if (missing) std::filesystem::remove(folders.Page());
        auto program = folders.Start("up");
        const auto told = [&] {
            return program.ErrorText().find("dravin: the page is up, headless") != std::string::npos;
        };
        if (missing) {
            // The page's answer is logged when its load ends; the line would come before it.
            EXPECT_TRUE(folders.WaitForLogLine("IsSuccess: False - 404"));
            EXPECT_FALSE(told()) << program.ErrorText();
        } else {
            // The notice may come at any moment after the start, so this waits up to HangLimit;
            // the missing-page case instead looks once, after the log has shown the failed load.
            for (const auto until = std::chrono::steady_clock::now() + HangLimit;
                 !told() && std::chrono::steady_clock::now() < until;) {
                std::this_thread::sleep_for(50ms);
            }
            EXPECT_TRUE(told()) << program.ErrorText();
        }
        program.Signal(SIGTERM);
        EXPECT_TRUE(program.Wait(HangLimit).exited);
    }
}

TEST(ProgramEndToEnd, AnUnknownOptionIsRefusedBeforeAnythingStarts) {
    TempFolder local;
    const auto outcome =
        ProgramRun::Run({"--no-such-option"}, {"DRAVIN_LOCAL_DIR=" + local.Path().string()}, HangLimit);

    ASSERT_TRUE(outcome.exited);
    EXPECT_NE(outcome.status, 0);
    EXPECT_FALSE(std::filesystem::exists(local.Path() / "Logs"));
}

// Local data the program may read but not change; `browserProfile` decides whether the
// browser still has a folder of its own to write in.
void prepareReadOnlyLocalData(const ProgramFolders& folders, bool browserProfile) {
    // Has to run before ReadOnlyFolder takes hold, as nothing can be added to the folder
    // afterwards. With Logs in place, log files can still be created inside it, and the lock and
    // settings files are there to be opened.
    std::filesystem::create_directories(folders.Logs());
    if (browserProfile) std::filesystem::create_directories(folders.Local() / "BrowserProfile");
    TempFolder::Write(folders.Local() / "instance.lock", "");
    TempFolder::Write(folders.Local() / "LocalSettings.json", "{}\n");
}

TEST(ProgramEndToEnd, ABrowserThatCannotStartIsExplainedAndEndsTheProgramWithAFailure) {
    ProgramFolders folders("index.html");
    // Without BrowserProfile the browser's folder would have to be created in the locked one,
    // which fails.
    prepareReadOnlyLocalData(folders, false);
    const ReadOnlyFolder readOnly(folders.Local());
    if (!readOnly.Applied()) GTEST_SKIP() << "this file system cannot make a folder read-only for the superuser";

    auto program = folders.Start("read-only");
    const auto outcome = program.Wait(HangLimit);

    ASSERT_TRUE(outcome.exited) << "the program idled on without a window";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(program.ErrorText(),
                HasSubstr("no application window can be shown: cannot create the browser profile folder"));
    const auto lines = ProgramRun::LogLines(folders.Logs());
    EXPECT_THAT(lines, Contains(AllOf(HasSubstr("[FTL]"), HasSubstr("The application ends: no application window"))));
}

TEST(ProgramEndToEnd, ASettingThatCannotBeWrittenIsLoggedAndThePageStillLoads) {
    ProgramFolders folders("index.html");
    prepareReadOnlyLocalData(folders, true);
    const ReadOnlyFolder readOnly(folders.Local());
    if (!readOnly.Applied()) GTEST_SKIP() << "this file system cannot make a folder read-only for the superuser";

    auto program = folders.Start("settings");
    const auto outcome = program.Wait(HangLimit);

    ASSERT_TRUE(outcome.exited);
    // A setting that cannot be saved is an error in the log, not a reason to fail: status 0,
    // unlike the 1 of a browser that cannot start.
    EXPECT_EQ(outcome.status, 0) << program.ErrorText();
    const auto lines = ProgramRun::LogLines(folders.Logs());
    EXPECT_THAT(lines, Contains(AllOf(HasSubstr("[ERR]"), HasSubstr("The setting vueAppPath could not be written"))));
    const auto positions = positionsInOrder(lines, {Greeted, "WebMessageReceived, exitApp"});
    EXPECT_NE(positions[1], std::string::npos) << "the page did not load, greet and ask to exit";
    EXPECT_FALSE(std::filesystem::exists(folders.Local() / "LocalSettings.json.tmp"));
}

TEST(ProgramEndToEnd, ASecondStartHandsItsAddressToTheFirstAndLeavesItsFilesAlone) {
    ProgramFolders folders("stays/index.html");
    auto first = folders.Start("first");
    // The first must be up and greeted before the second starts; otherwise either could become the
    // one that keeps running, and the snapshots below would be taken too early.
    ASSERT_TRUE(folders.WaitForLogLine(Greeted)) << first.ErrorText();
    EXPECT_THAT(first.ErrorText(), HasSubstr("dravin: logging to " + (folders.Logs() / "Log - ").string()));
    const auto browserLog = folders.Local() / "BrowserProfile" / "chromium-stderr.log";
    const auto browserLogBefore = TempFolder::ReadAll(browserLog);
    const auto linesBefore = ProgramRun::LogLines(folders.Logs()).size();

    auto second = folders.Start("second", {"--headless", "velmora-dravin:open?from=second"});
    const auto secondOutcome = second.Wait(HangLimit);

    ASSERT_TRUE(secondOutcome.exited) << "the second start did not leave";
    EXPECT_EQ(secondOutcome.status, 0);
    EXPECT_THAT(
        second.ErrorText(),
        AllOf(HasSubstr("the application is already running for " + folders.Local().string()),
              HasSubstr("(process " + std::to_string(first.Pid()) + ")"), HasSubstr("the address was handed to it")));
    // The first logs the handover in its own time, perhaps after the second has already exited, so
    // this polls instead of reading once.
    EXPECT_TRUE(folders.WaitForLogLine(
        "A later start of the application was handed over as the activation velmora-dravin:open?from=second"));
    const auto lines = ProgramRun::LogLines(folders.Logs());
    // Both starts share one Logs folder and LogLines reads every file in it, so a second start
    // line would be counted even if it went to a file of its own.
    EXPECT_EQ(countOf(lines, "App started, V"), 1u) << "the second start wrote to the first's log";
    EXPECT_GE(lines.size(), linesBefore);
    // The running browser may add to its log, so only the old length is compared: with 100 bytes
    // before and 140 now, the first 100 must agree. A file cut short fails.
    EXPECT_EQ(TempFolder::ReadAll(browserLog).substr(0, browserLogBefore.size()), browserLogBefore)
        << "the second start touched the first's browser log";

    first.Signal(SIGTERM);
    const auto firstOutcome = first.Wait(HangLimit);
    ASSERT_TRUE(firstOutcome.exited) << "the first did not end on SIGTERM";
    EXPECT_EQ(firstOutcome.status, 0);
}

}  // namespace
}  // namespace Dravin::Testing
