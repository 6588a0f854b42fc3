// The host page with the shipped page in real headless Chromium: the page greets, the
// bridge answers through the host page, and what the page then holds is read back.

#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/RepeatedLines.h"
#include "Core/Services/AppService.h"
#include "Platform/AppModel/CoreApplication.h"
#include "Platform/Browser/ChromiumWebView2.h"
#include "Platform/Browser/CoreWebView2Environment.h"
#include "Platform/Browser/TitleBarColor.h"
#include "Platform/Storage/GlobalizationPreferences.h"
#include "Platform/Storage/Launcher.h"
#include "Views/Entrance.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/RecordingLauncher.h"
#include "fixtures/UiThread.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Dravin::Testing {
namespace {

using Architecture::Basic::Color;
using Architecture::Logger::LogEventLevel;
using nlohmann::json;
using Platform::Browser::TitleBarColor;

// Four steps up from tests/e2e/HostPage/ and the file name lead to the root, from which both the
// shipped Web folder and the test fixtures are reached.
std::filesystem::path sourceRoot() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

// Lives at namespace scope, so the browser profile inside it outlasts the suite's setup and
// teardown.
const LocalDataFolder localFolder;

// Runs the shipped page, the host page and the application's services together, once for the whole
// suite. Exit, launcher and languages are replaced before the page exists, so that its requests
// end in counters and records here. The tests act on the page by script and then look for the
// effect in the page's state, the log, the title bar or the launcher. They share one page, and
// some leave it changed, so the greeting test has to come first.
class HostPageEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        log_ = std::make_unique<CapturedLog>(LogEventLevel::Debug);
        // An exit request is counted and does not end the test process.
        Platform::AppModel::CoreApplication::OverrideExit([](std::string_view, int) { ++exits_; });
        Platform::Storage::Launcher::SetCurrent(launcher_);
        // Fixed languages make the host information the same on every machine; the greeting test
        // expects exactly these two, in this order.
        Platform::Storage::GlobalizationPreferences::OverrideLanguages(std::vector<std::string>{"fr-FR", "en-US"});

        ui_ = std::make_unique<UiThread>();
        Platform::Browser::CoreWebView2EnvironmentOptions options;
        options.Headless = true;
        auto environment =
            Platform::Browser::CoreWebView2Environment::CreateAsync({}, localFolder.Path() / "BrowserProfile", options)
                .Get();
        control_ = Platform::Browser::ChromiumWebView2::Create(ui_->Dispatcher(), environment);
        hub_ = Services::AppService::Create();
        // The host page is built on the UI thread, and Run hands the result back to this one.
        page_ = ui_->Run([] {
            Views::Entrance::Options pageOptions;
            pageOptions.WebView = control_;
            pageOptions.Hub = hub_;
            pageOptions.WebFolder = sourceRoot() / "Web";
            pageOptions.VirtualHostName = "dravin.localhost";
            pageOptions.RemoteWebUiAddress = "https://ui.dravin.example/";
            return Views::Entrance::Create(ui_->Dispatcher(), pageOptions);
        });
        // The greeting's follow-up ends with "clearDevice" and the focus report.
        ASSERT_TRUE(waitForPage("window.vueApp && window.vueApp.state.focused !== null")) << log_->Lines();
    }

    // The control may be missing when setup stopped early, hence the check. Work still queued on
    // the UI thread is drained before the objects it may use are released, and the thread itself
    // goes after them. The replacements are then undone, so a later suite in the same process does
    // not inherit them.
    static void TearDownTestSuite() {
        if (control_) control_->CloseAsync().Get();
        ui_->Drain();
        hub_.reset();
        page_.reset();
        control_.reset();
        ui_.reset();
        Platform::Storage::Launcher::SetCurrent(nullptr);
        Platform::Storage::GlobalizationPreferences::OverrideLanguages(std::nullopt);
        Platform::AppModel::CoreApplication::OverrideExit(nullptr);
        log_.reset();
    }

    // The script's value as JSON text, or "null" while the browser is not there yet.
    static std::string evaluate(const std::string& script) {
        const auto core = control_->CoreWebView2();
        return core ? core->ExecuteScriptAsync(script).Get() : "null";
    }
    // A snapshot of the page's state at this moment; call it again to see later changes.
    static json state() { return json::parse(evaluate("window.vueApp.state")); }

    // The condition must give the boolean true. A merely truthy value, such as an object or a
    // string, never matches, which is why conditions end in a comparison or a call like includes.
    static bool waitForPage(const std::string& condition) {
        return UiThread::WaitUntil([&] { return evaluate(condition) == "true"; });
    }
    // Searches everything captured since setup, so the text must be one that no earlier step has
    // logged, or the wait ends at once.
    static bool waitForLog(const std::string& part) {
        return UiThread::WaitUntil([&] { return log_->Lines().find(part) != std::string::npos; });
    }

    static inline std::unique_ptr<CapturedLog> log_;
    static inline std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
    // Atomic because the exit request may come from another thread than the one reading the count.
    static inline std::atomic<int> exits_{0};
    static inline std::unique_ptr<UiThread> ui_;
    static inline std::shared_ptr<Platform::Browser::ChromiumWebView2> control_;
    static inline std::shared_ptr<Services::AppService> hub_;
    static inline std::shared_ptr<Views::Entrance> page_;
};

TEST_F(HostPageEndToEnd, ThePageGreetsAndIsToldTheHostInformationFirst) {
    const auto shown = state();
    const auto& info = shown["hostInfo"];
    EXPECT_EQ(info["AppVersion"], "v" DRAVIN_VERSION);
    EXPECT_EQ(info["IsInXBox"], false);
    // These are the languages set in setup, not those of the machine.
    EXPECT_EQ(info["Languages"], json::array({"fr-FR", "en-US"}));
    EXPECT_EQ(info["SelectedLanguage"], "");
    EXPECT_EQ(info["Theme"], "dark");
    EXPECT_EQ(info["Config"], "{}");
    EXPECT_EQ(shown["developerMode"], false);
    EXPECT_EQ(shown["focused"], false);

    // Newest first: the answer came before the reports that follow it.
    std::vector<std::string> order;
    // Inserting each action at the front reverses the list: from newest to oldest it ends with
    // "helloFromBackend", which therefore lands first.
    for (const auto& message : shown["messages"]) order.insert(order.begin(), message["action"].get<std::string>());
    // Matches the whole list, so an additional message fails the test as well. Messages caused by
    // later tests would do so too.
    EXPECT_THAT(order, ::testing::ElementsAre("helloFromBackend", "setDeveloperMode", "clearDevice", "setFocusStatus"));
    // What a person sees: the page shows it once it has drawn.
    EXPECT_TRUE(waitForPage("document.getElementById('host').textContent.includes('fr-FR, en-US')"));
    EXPECT_EQ(control_->CoreWebView2()->Source(), "http://dravin.localhost/index.html");
}

TEST_F(HostPageEndToEnd, MessagesFromOtherOriginsAreDropped) {
    // The second host is mapped before the frame is added, since the frame loads from it straight
    // away.
    ui_->Run([] {
        control_->CoreWebView2()->SetVirtualHostNameToFolderMapping(
            "elsewhere.localhost", sourceRoot() / "tests" / "fixtures" / "web",
            Platform::Browser::CoreWebView2HostResourceAccessKind::Allow);
    });
    // Another site's frame and a sandboxed frame each ask the application to exit.
    EXPECT_EQ(evaluate(R"(
        const foreign = document.createElement("iframe");
        foreign.src = "http://elsewhere.localhost/frame.html";
        document.body.append(foreign);
        true)"),
              "true");
    // A dropped message leaves no trace in the page, so the log line is what shows that it arrived
    // and was refused.
    ASSERT_TRUE(waitForLog("Page message from http://elsewhere.localhost dropped")) << log_->Lines();
    // The second refusal in a line of its own, not counted with the first.
    Architecture::Logger::RepeatedLines::SetCurrent(nullptr);
    // The sandbox allows scripts but not the page's origin, so this frame posts with the origin
    // "null".
    EXPECT_EQ(evaluate(R"(
        const sandboxed = document.createElement("iframe");
        sandboxed.sandbox = "allow-scripts";
        sandboxed.srcdoc = "<script>chrome.webview.postMessage({action: 'exitApp'})</scr" + "ipt>";
        document.body.append(sandboxed);
        true)"),
              "true");
    ASSERT_TRUE(waitForLog("Page message from null dropped")) << log_->Lines();
    // Means something because both refusals have been logged by now: the two exit requests were
    // handled, and neither got through.
    EXPECT_EQ(exits_.load(), 0);
}

TEST_F(HostPageEndToEnd, ThePagesThemeButtonRecoloursTheTitleBar) {
    // The click handler runs within click(), so the class read in the same script is already the
    // new one.
    EXPECT_EQ(evaluate("document.getElementById('theme').click(); document.body.className"), R"("light")");
    auto& window = control_->CoreWebView2()->Window();
    // The title bar follows by way of a message to the host, so it is polled, and read on the UI
    // thread. The expected colour is opaque black: alpha FF, the rest zero.
    ASSERT_TRUE(UiThread::WaitUntil([&] {
        return ui_->Run([&] { return window.GetTitleBarColor(TitleBarColor::ButtonForegroundColor); }) ==
               Color::FromArgb(0xFF000000);
    }));
    // The choice is also stored. The default is empty, so a missing setting cannot pass for
    // "light".
    EXPECT_EQ(hub_->SettingServices()->Get<std::string>("Theme", ""), "light");
}

TEST_F(HostPageEndToEnd, ALinkToAnotherSiteOpensOutsideAndThePageStays) {
    // The marker lives on the window object and would vanish if the page were replaced. The
    // closing true gives the script a plain value.
    evaluate("window.marker = 'still here'; location.href = 'https://shop.example/item'; true");
    ASSERT_TRUE(UiThread::WaitUntil([] { return !launcher_->Targets().empty(); })) << log_->Lines();
    // Exactly one target: the link was handed over once, with its address unchanged.
    EXPECT_THAT(launcher_->Targets(), ::testing::ElementsAre("https://shop.example/item"));
    EXPECT_EQ(evaluate("window.marker"), R"("still here")");
    EXPECT_EQ(control_->CoreWebView2()->Source(), "http://dravin.localhost/index.html");
}

}  // namespace
}  // namespace Dravin::Testing
