// What the programs that the program starts are given: none of the program's secrets, and
// for the browser a crash-report folder of its own and none of the user's proxies; and what
// the browser asks of the network: nothing.

#include "RunningProgram.h"
#include "fixtures/LoopbackHttpServer.h"
#include "fixtures/Processes.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Dravin::Testing {
namespace {

using ::testing::Contains;
using ::testing::Not;

// The environment a running process started with, "NAME=value" each. A process that is
// just replacing its program shows none for a moment.
std::vector<std::string> environmentOf(pid_t pid) {
    std::vector<std::string> entries;
    WaitUntil([&] {
        std::istringstream text(ProcessFile(pid, "environ"));
        for (std::string entry; std::getline(text, entry, '\0');) entries.push_back(entry);
        return !entries.empty();
    });
    return entries;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The names of the variables, which say enough: the values may be secrets.
std::vector<std::string> namesOf(const std::vector<std::string>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.substr(0, entry.find('=')));
    return names;
}

TEST(ChildEnvironmentEndToEnd, TheBrowserAndTheLinkOpenerAreGivenNoneOfTheProgramsSecrets) {
    TempFolder local;
    TempFolder tools;
    // An xdg-open that keeps the environment it was given, whole or not at all.
    const auto recorded = tools.Path() / "environment";
    TempFolder::Write(tools.Path() / "xdg-open", "#!/bin/sh\nenv > '" + recorded.string() + ".part' && mv '" +
                                                     recorded.string() + ".part' '" + recorded.string() + "'\n");
    ::chmod((tools.Path() / "xdg-open").c_str(), 0700);
    const char* path = std::getenv("PATH");
    const std::vector<std::string> secrets{"DRAVIN_LOG_UPLOAD_TOKEN", "DRAVIN_TEXT_CIPHER_KEY",
                                           "DRAVIN_TEXT_CIPHER_IV"};
    RunningProgram program(
        "opens/index.html", local.Path(),
        {"DRAVIN_LOG_UPLOAD_TOKEN=eyJhbGciOiJIUzI1NiJ9.e30.c2lnbmF0dXJl",
         "DRAVIN_TEXT_CIPHER_KEY=" + std::string(64, 'a'), "DRAVIN_TEXT_CIPHER_IV=" + std::string(32, 'b'),
         "DRAVIN_TEST_PASSED_ON=yes", "PATH=" + tools.Path().string() + ":" + (path ? path : "/usr/bin:/bin"),
         "https_proxy=http://proxy.example:3128"});
    const pid_t browser = program.BrowserPid();
    ASSERT_GT(browser, 0) << LogTextOf(local.Path());
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(recorded); })) << LogTextOf(local.Path());
    const auto browserEnvironment = environmentOf(browser);
    program.Program().Signal(SIGTERM);
    EXPECT_EQ(program.WaitForEnd(), 0);

    const std::pair<const char*, std::vector<std::string>> children[] = {
        {"browser", browserEnvironment}, {"link opener", linesOf(TempFolder::ReadAll(recorded))}};
    for (const auto& [child, environment] : children) {
        SCOPED_TRACE(child);
        EXPECT_THAT(environment, Contains("DRAVIN_TEST_PASSED_ON=yes"));
        for (const auto& secret : secrets) EXPECT_THAT(namesOf(environment), Not(Contains(secret)));
    }
    // The links the user opens go through their proxy; the application's own page needs none.
    EXPECT_THAT(namesOf(browserEnvironment), Not(Contains("https_proxy")));
    EXPECT_THAT(linesOf(TempFolder::ReadAll(recorded)), Contains("https_proxy=http://proxy.example:3128"));
}

// A browser made to send everything through a recorder, and named it in every proxy
// variable: its start, the page's load and the program's end send it nothing.
TEST(ChildEnvironmentEndToEnd, TheBrowserAsksNothingOfTheNetworkAtItsStartNorLater) {
    LoopbackHttpServer recorder;
    recorder.Respond(LoopbackHttpServer::Reply::Answer(502, "Bad Gateway"));
    TempFolder local;
    TempFolder tools;
    TempFolder::Write(tools.Path() / "chromium",
                      "#!/bin/sh\nexec chromium --proxy-server=" + recorder.Origin() + " \"$@\"\n");
    ::chmod((tools.Path() / "chromium").c_str(), 0700);
    std::vector<std::string> variables{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=" + tools.Path().string()};
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        variables.push_back(std::string(name) + "=" + recorder.Origin());
    }
    RunningProgram program("stays/index.html", local.Path(), variables);
    ASSERT_TRUE(program.WaitForLog(Greeted)) << LogTextOf(local.Path());
    ASSERT_THAT(LogTextOf(local.Path()), ::testing::HasSubstr(tools.Path().string() + "/chromium"));
    // The browser's own requests (time, updates, accounts) came within seconds of its start.
    std::this_thread::sleep_for(10s);
    program.Program().Signal(SIGTERM);
    EXPECT_EQ(program.WaitForEnd(), 0);

    std::vector<std::string> asked;
    for (const auto& request : recorder.Requests()) asked.push_back(request.RequestLine);
    EXPECT_THAT(asked, ::testing::IsEmpty());
}

// Chromium keeps its crash reports under the user's own browser folder whatever profile it
// is given, unless its environment names another place.
TEST(ChildEnvironmentEndToEnd, TheBrowserKeepsItsCrashReportsWithItsProfileInTheLocalDataFolder) {
    TempFolder local;
    TempFolder home;
    RunningProgram program("stays/index.html", local.Path(),
                           {"HOME=" + home.Path().string(), "XDG_CONFIG_HOME=" + (home.Path() / ".config").string()});
    const pid_t browser = program.BrowserPid();
    ASSERT_GT(browser, 0) << LogTextOf(local.Path());
    ASSERT_TRUE(program.WaitForLog(Greeted)) << LogTextOf(local.Path());
    const auto environment = environmentOf(browser);
    program.Program().Signal(SIGTERM);
    EXPECT_EQ(program.WaitForEnd(), 0);

    const auto reports = local.Path() / "BrowserProfile" / "Crash Reports";
    EXPECT_THAT(environment, Contains("BREAKPAD_DUMP_LOCATION=" + reports.string()));
    EXPECT_TRUE(std::filesystem::is_directory(reports));
    EXPECT_FALSE(std::filesystem::exists(home.Path() / ".config" / "chromium" / "Crash Reports"));
}

}  // namespace
}  // namespace Dravin::Testing
