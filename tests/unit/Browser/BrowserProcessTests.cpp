/*
 * Runs real shell scripts in place of the browser to check the pipes, the error log and the end of
 * the process. The caller takes over both pipe ends and closes them itself. The exit status is
 * collected once and kept, so it can be asked for again.
 */
#include "Platform/Browser/BrowserProcess.h"
#include "fixtures/TempFolder.h"
#include "fixtures/HangLimit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>

using Dravin::Platform::Browser::BrowserProcess;
using Dravin::Testing::HangLimit;
using Dravin::Testing::TempFolder;
using namespace std::chrono_literals;

namespace {

std::unique_ptr<BrowserProcess> shell(const TempFolder& folder, const std::string& script) {
    return BrowserProcess::Start("/bin/sh", {"-c", script}, folder.Path() / "stderr.log");
}

TEST(BrowserProcess, TheBrowserTalksOnDescriptorsThreeAndFourAndItsErrorsGoToTheLog) {
    TempFolder folder;
    // The script reads one line from descriptor 3, answers on 4 and complains on its standard
    // error.
    auto process = shell(folder, "read command <&3; echo \"answer to $command\" >&4; echo complaint >&2");
    const int commands = process->TakeCommandFd();
    const int events = process->TakeEventFd();
    ASSERT_EQ(write(commands, "ping\n", 5), 5);
    std::string answer;
    char buffer[64];
    // Ends when read returns 0, once the script has exited and its end of the pipe is closed, or
    // at an error.
    for (ssize_t n; (n = read(events, buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    close(commands);
    close(events);
    EXPECT_EQ(answer, "answer to ping\n");
    ASSERT_TRUE(process->WaitForExit(HangLimit));
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "stderr.log"), "complaint\n");
}

TEST(BrowserProcess, ItsEndIsReapedWithItsStatusAndOneThatStaysIsKilled) {
    TempFolder folder;
    auto ended = shell(folder, "exit 3");
    const auto status = ended->WaitForExit(HangLimit);
    ASSERT_TRUE(status);
    EXPECT_EQ(BrowserProcess::DescribeStatus(*status), "exit status 3");
    EXPECT_EQ(ended->WaitForExit(0ms), status) << "asked again, the status stays";

    // With exec the shell is replaced by sleep, so the signal strikes sleep itself and no child is
    // left running.
    auto staying = shell(folder, "exec sleep 60");
    EXPECT_FALSE(staying->WaitForExit(50ms));
    staying->Terminate(100ms);
    // A wait of 0 ms must already find the status: Terminate has seen the process end before it
    // returns.
    const auto killed = staying->WaitForExit(0ms);
    ASSERT_TRUE(killed);
    EXPECT_EQ(BrowserProcess::DescribeStatus(*killed), "signal 9 (Killed)");
}

}  // namespace
