#include "Platform/AppModel/CoreDispatcher.h"
#include "Platform/Browser/ChromiumCoreWebView2.h"
#include "Platform/Browser/CoreWebView2Environment.h"
#include "Platform/Browser/DevToolsError.h"
#include "Platform/Browser/DevToolsFraming.h"
#include "fixtures/HangLimit.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace Dravin::Platform::Browser;
using Dravin::Platform::AppModel::CoreDispatcher;
using Dravin::Testing::HangLimit;
using Dravin::Testing::TempFolder;
using nlohmann::json;

constexpr const char* FakeBrowserVariable = "DRAVIN_TEST_FAKE_BROWSER_REFUSES";
constexpr const char* ClosedTargetsVariable = "DRAVIN_TEST_FAKE_BROWSER_CLOSED";

void writeMessage(const json& message) {
    std::string frame;
    DevToolsFraming::AppendFrame(frame, message.dump());
    for (std::size_t at = 0; at < frame.size();) {
        const ssize_t n = ::write(4, frame.data() + at, frame.size() - at);
        if (n <= 0) std::_Exit(1);
        at += static_cast<std::size_t>(n);
    }
}

json targetEvent(const std::string& method, json info) {
    if (method == "Target.targetDestroyed") return {{"method", method}, {"params", {{"targetId", info["targetId"]}}}};
    info["type"] = "page";
    return {{"method", method}, {"params", {{"targetInfo", info}}}};
}

// The browser of these tests, played by this program started again: it answers every
// command on fd 3 on fd 4 as a browser with one page would, but refuses the command that
// the variable names. With a file in the second variable, once attached to it tells of more
// pages, and writes the targets it is asked to close into the file. Runs before main, so
// the program does nothing else then.
[[maybe_unused]] const bool isFakeBrowser = [] {
    const char* refused = std::getenv(FakeBrowserVariable);
    if (refused == nullptr) return false;
    const char* closedTargets = std::getenv(ClosedTargetsVariable);
    DevToolsFraming framing;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(3, buffer, sizeof buffer);
        if (n <= 0) std::_Exit(0);
        framing.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), [&](std::string_view text) {
            const auto command = json::parse(text);
            const std::string method = command["method"];
            json answer{{"id", command["id"]}, {"result", json::object()}};
            if (command.contains("sessionId")) answer["sessionId"] = command["sessionId"];
            if (method == refused) {
                answer.erase("result");
                answer["error"] = {{"code", -32000}, {"message", "refused by the test"}};
            } else if (method == "Target.setDiscoverTargets") {
                writeMessage({{"method", "Target.targetCreated"},
                              {"params", {{"targetInfo", {{"targetId", "T1"}, {"type", "page"}}}}}});
            } else if (method == "Target.attachToTarget") {
                answer["result"] = {{"sessionId", "S1"}};
                // A new tab of the browser's own, which changes, goes and changes once more; a
                // page's pop-up, the developer tools and a new window.
                const std::vector<std::pair<const char*, json>> events{
                    {"Target.targetCreated", {{"targetId", "T2"}, {"url", "chrome://newtab/"}}},
                    {"Target.targetInfoChanged", {{"targetId", "T2"}, {"title", "New Tab"}}},
                    {"Target.targetCreated", {{"targetId", "T3"}, {"url", "https://x.example/"}, {"openerId", "T1"}}},
                    {"Target.targetCreated", {{"targetId", "T4"}, {"url", "devtools://devtools/inspector.html"}}},
                    {"Target.targetDestroyed", {{"targetId", "T2"}}},
                    {"Target.targetInfoChanged", {{"targetId", "T2"}}},
                    {"Target.targetInfoChanged", {{"targetId", "T3"}}},
                    {"Target.targetInfoChanged", {{"targetId", "T1"}}},
                    {"Target.targetCreated", {{"targetId", "T5"}, {"url", "chrome://newtab/"}}},
                };
                if (closedTargets != nullptr) {
                    for (const auto& [name, info] : events) writeMessage(targetEvent(name, info));
                }
            } else if (method == "Target.closeTarget") {
                std::ofstream(closedTargets, std::ios::app) << command["params"]["targetId"].get<std::string>() << "\n";
            } else if (method == "Browser.getWindowForTarget") {
                answer["result"] = {{"windowId", 1}};
            } else if (method == "Browser.close") {
                std::_Exit(0);
            }
            writeMessage(answer);
        });
    }
}();

class ChromiumCoreWebView2Start : public ::testing::Test {
protected:
    void SetUp() override { dispatcher_->Start(); }
    void TearDown() override { dispatcher_->Stop(); }

    // Starts the core on this test program as its browser, refusing `refused`, telling of more
    // pages when `closedTargets` names a file for the targets it is asked to close.
    std::shared_ptr<ChromiumCoreWebView2> start(const std::string& refused,
                                                const std::filesystem::path& closedTargets = {}) {
        const auto browser = folder_.Path() / "browser";
        const std::string closes =
            closedTargets.empty() ? "" : std::string(ClosedTargetsVariable) + "='" + closedTargets.string() + "' ";
        TempFolder::Write(browser, "#!/bin/sh\n" + closes + std::string(FakeBrowserVariable) + "='" + refused +
                                       "' exec '" + std::filesystem::read_symlink("/proc/self/exe").string() + "'\n");
        std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
        CoreWebView2EnvironmentOptions options;
        options.Headless = true;
        auto environment =
            std::make_shared<CoreWebView2Environment>(browser, "156.0.0.1", folder_.Path() / "profile", options);
        return ChromiumCoreWebView2::StartAsync(dispatcher_, environment).Get();
    }

    TempFolder folder_;
    std::shared_ptr<CoreDispatcher> dispatcher_ = CoreDispatcher::Create();
};

// The set-up commands go out together, and the answer of each is still looked at.
TEST_F(ChromiumCoreWebView2Start, AnyRefusedSetUpCommandFailsTheStartNamingIt) {
    for (const std::string refused : {"Target.setDiscoverTargets", "Target.attachToTarget", "Page.enable",
                                      "Runtime.addBinding", "Fetch.enable", "Runtime.enable"}) {
        SCOPED_TRACE(refused);
        try {
            start(refused);
            ADD_FAILURE() << "the start succeeded";
        } catch (const DevToolsError& failure) {
            EXPECT_THAT(failure.what(), ::testing::HasSubstr("DevTools command " + refused + " failed"));
            EXPECT_THAT(failure.what(), ::testing::HasSubstr("refused by the test"));
        }
    }
}

// A tab or window of the browser's own is closed, and asked again when it changes until it
// is gone; the page, its pop-ups and the developer tools are left.
TEST_F(ChromiumCoreWebView2Start, ClosesTheBrowsersOwnTabsAgainWhenTheyChangeAndLeavesThePagesOwn) {
    const auto closed = folder_.Path() / "closed";
    auto core = start("", closed);
    ASSERT_TRUE(core);
    // T5 comes last: what came before it has been read.
    const auto until = std::chrono::steady_clock::now() + HangLimit;
    while (TempFolder::ReadAll(closed).find("T5") == std::string::npos && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(TempFolder::ReadAll(closed), "T2\nT2\nT5\n");
    core->CloseAsync().Get();
}

TEST_F(ChromiumCoreWebView2Start, AnUnknownWindowDoesNotFailTheStart) {
    auto core = start("Browser.getWindowForTarget");
    ASSERT_TRUE(core);
    core->CloseAsync().Get();
}

}  // namespace
