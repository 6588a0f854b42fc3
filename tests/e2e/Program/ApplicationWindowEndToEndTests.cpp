#include "ScenarioProgram.h"
#include "VirtualDisplay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

std::string described(const std::vector<VirtualDisplay::Window>& windows) {
    std::string text;
    for (const auto& window : windows) {
        text += window.id + " role \"" + window.role + "\" class \"" + window.instance + "\", \"" + window.className +
                "\" title \"" + window.title + "\"\n";
    }
    return text;
}

std::size_t linesWith(const ScenarioProgram& run, const std::string& text) {
    const auto lines = run.LogLines();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The program with a window, on an X server of the test's own with a window manager, on the
// default scenario. The browser's window is an application window named after the program,
// with the page's title, and no window of the browser (all of its windows have the class the
// program gives them) is a tabbed one, not even after the browser's keys for a new tab and a
// new window. A picture of the window is kept in the build folder.
TEST(ApplicationWindowEndToEnd, TheBrowserShowsThePageInAnApplicationWindowAndNoTabbedOne) {
    VirtualDisplay display;
    if (!display.Failure().empty()) GTEST_SKIP() << "no X server can be started: " << display.Failure();
    ASSERT_EQ(display.ManagerFailure(), "");
    for (const char* tool : {"xwininfo", "xdotool", "xwd", "xwdtopnm", "pnmcut", "pnmtopng"}) {
        ASSERT_FALSE(ScenarioProgram::OnPath(tool).empty()) << tool << " is not installed (scripts/setup installs it)";
    }
    // The watcher tells what the page shows and the length of the window's history.
    TempFolder tools;
    const auto path = ScenarioProgram::PathLoadingExtension(DRAVIN_PAGE_WATCHER, tools);
    ASSERT_FALSE(path.empty()) << "no chromium on PATH";
    ScenarioProgram run(TempFolder::ReadAll(ScenarioProgram::BuiltFolder() / "Scenarios" / "default.json"), false,
                        ScenarioProgram::BuiltFolder() / "Web", {"FactoryImages"},
                        {"DISPLAY=" + display.Name(), "WAYLAND_DISPLAY=", path}, false);

    std::vector<VirtualDisplay::Window> windows;
    const auto withRole = [&](const std::string& role) {
        return std::count_if(windows.begin(), windows.end(),
                             [&](const VirtualDisplay::Window& window) { return window.role == role; });
    };
    // The page has given the window its title, and shows its controllers read (all but the
    // unsupported one; the second Maple may have switched into XInput mode meanwhile). The
    // browser's blank start is not in the window's history: nothing to go back to.
    const auto titled = [&] {
        return std::any_of(windows.begin(), windows.end(),
                           [](const auto& window) { return window.role == "pop-up" && window.title == "Dravin"; });
    };
    ASSERT_TRUE(ScenarioProgram::WaitUntil([&] {
        windows = display.Windows("Dravin");
        const auto shows = ScenarioProgram::PageJson(run.LogLines(), "watcher shows ");
        const auto last = shows.empty() ? nlohmann::json() : shows.back();
        return titled() && last.is_object() && last.value("read", 0) >= 8 && last.value("history", 0) == 1;
    })) << described(windows)
        << run.LogText();
    EXPECT_EQ(withRole("pop-up"), 1) << described(windows);
    EXPECT_EQ(withRole("browser"), 0) << described(windows);
    const auto application =
        *std::find_if(windows.begin(), windows.end(), [](const auto& window) { return window.role == "pop-up"; });
    EXPECT_EQ(application.instance, "dravin");
    EXPECT_EQ(application.className, "Dravin");

    // A picture of what the user sees.
    const auto artifacts = std::filesystem::path(DRAVIN_TEST_ARTIFACTS);
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(display.Picture(application.id, artifacts / "ApplicationWindow.png"));

    // The back key, before the page: the window stays on the page. Its keys are taken in
    // order, so a navigation back would have ended before the new tab below is closed.
    ASSERT_TRUE(display.Press(application.id, "alt+Left"));
    // The browser's keys for a new tab and a new window: what they open is closed at once.
    // One after the other, since what opens takes the focus until it is closed.
    const std::vector<std::string> keys{"ctrl+t", "ctrl+n"};
    for (std::size_t pressed = 1; pressed <= keys.size(); ++pressed) {
        ASSERT_TRUE(display.Press(application.id, keys[pressed - 1]));
        ASSERT_TRUE(ScenarioProgram::WaitUntil([&] {
            windows = display.Windows("Dravin");
            return linesWith(run, "Browser window of chrome://newtab/ closed") == pressed && withRole("browser") == 0;
        })) << keys[pressed - 1]
            << "\n"
            << described(windows) << run.LogText();
    }
    EXPECT_EQ(withRole("pop-up"), 1) << described(windows);
    EXPECT_TRUE(titled()) << described(windows);
    const auto lines = run.LogLines();
    const auto page = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Completed, Url: http://dravin.localhost/index.html") != std::string::npos;
    });
    EXPECT_TRUE(std::none_of(page, lines.end(), [](const std::string& line) {
        return line.find("Completed, Url: data:") != std::string::npos;
    })) << run.LogText();

    run.program->Signal(SIGTERM);
    const auto outcome = run.program->Wait(HangLimit);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0) << run.program->ErrorText();
}

}  // namespace
}  // namespace Dravin::Testing
