/*
 * Checks the launcher that hands links and folders to an external program. A small script takes
 * that program's place: it notes what it was given in a file and ends with a chosen status, so a
 * test can compare both the arguments and the result.
 */
#include "Core/Architecture/Logger/Log.h"
#include "Platform/Storage/XdgOpenLauncher.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace Dravin::Platform::Storage {
namespace {

using Testing::TempFolder;

// A stand-in for xdg-open that writes its argument count and arguments, one a line,
// and exits with `status`.
std::filesystem::path fakeOpener(const TempFolder& folder, int status) {
    const auto script = folder.Path() / "xdg-open";
    const auto out = folder.Path() / "arguments";
    // The count comes first because the lines alone could not tell one argument with a line break
    // from two. The script needs the execute bit set below, or it could not be started.
    TempFolder::Write(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + out.string() + "'\nexit " +
                                  std::to_string(status) + "\n");
    ::chmod(script.c_str(), 0700);
    return script;
}

TEST(XdgOpenLauncher, TheLinkIsOneArgumentThatNoShellReads) {
    TempFolder folder;
    XdgOpenLauncher launcher(fakeOpener(folder, 0).string());
    const auto marker = folder.Path() / "touched";
    // Full of characters that a shell would act on: $( ), a semicolon, an ampersand, backticks and
    // a pipe. The recorded "1" and the unchanged text show that the link arrived whole.
    const std::string link = "https://example.com/?q=$(touch%20" + marker.string() + ");echo&x=`id`|cat";
    EXPECT_TRUE(launcher.LaunchUriAsync(Uri(link)).Get());
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "arguments"), "1\n" + link + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Status 0 alone means success; 1 and 4 both give false, not an exception.
TEST(XdgOpenLauncher, TheResultFollowsTheExitStatus) {
    for (const int status : {0, 1, 4}) {
        SCOPED_TRACE(status);
        TempFolder folder;
        XdgOpenLauncher launcher(fakeOpener(folder, status).string());
        EXPECT_EQ(launcher.LaunchUriAsync(Uri("https://example.com")).Get(), status == 0);
    }
}

TEST(XdgOpenLauncher, AFolderGoesAsItsAbsolutePath) {
    TempFolder folder;
    XdgOpenLauncher launcher(fakeOpener(folder, 0).string());
    // The leading dash could be taken for an option. Made absolute, the path begins with a slash,
    // and the blank in it must not split it.
    EXPECT_TRUE(launcher.LaunchFolderAsync("-relative folder").Get());
    EXPECT_EQ(TempFolder::ReadAll(folder.Path() / "arguments"),
              "1\n" + (std::filesystem::current_path() / "-relative folder").string() + "\n");
}

TEST(XdgOpenLauncher, AMissingProgramGivesFalseAndALogLine) {
    Testing::CapturedLog captured(Architecture::Logger::LogEventLevel::Debug);
    XdgOpenLauncher launcher("/nonexistent/xdg-open");
    EXPECT_FALSE(launcher.LaunchUriAsync(Uri("https://example.com")).Get());
    // The log is closed before the events are counted, so that the warning is among them.
    Architecture::Logger::Log::CloseAndFlush();
    const auto events = captured.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Level, Architecture::Logger::LogEventLevel::Warning);
    EXPECT_THAT(events[0].Message,
                ::testing::HasSubstr("Cannot start /nonexistent/xdg-open to open https://example.com"));
}

}  // namespace
}  // namespace Dravin::Platform::Storage
