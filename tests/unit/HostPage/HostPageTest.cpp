/*
 * Sets up and tears down the world around one host page: captured logs, cleared settings, a
 * replaced launcher, language list and exit, and a hub using the fixture's devices. A test starts
 * the page on the UI thread, waits for its first navigation, delivers messages as events and reads
 * back the scripts the page was sent, parsed into function and arguments. The replacements are
 * process-wide, so the destructor undoes them after the page and its queued work are gone.
 */
#include "HostPageTest.h"

#include "Core/Architecture/Logger/Log.h"
#include "Platform/AppModel/CoreApplication.h"
#include "Platform/Storage/ApplicationData.h"
#include "Platform/Storage/GlobalizationPreferences.h"
#include "Platform/Storage/Launcher.h"
#include "fixtures/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace Dravin::Testing {

namespace {

// Built before main runs, so it is in place when the first fixture clears the local settings.
const LocalDataFolder localFolder;

}  // namespace

std::string PageCall::Name() const {
    // A call such as dispatch("setDevice", ...) is named "dispatch setDevice"; without a leading
    // string argument the function name stands alone.
    if (args.empty() || !args[0].is_string()) return function;
    return function + " " + args[0].get<std::string>();
}

PageCall ParsePageCall(const std::string& script) {
    constexpr std::string_view prefix = "window.vueApp.";
    if (!script.starts_with(prefix) || !script.ends_with(')'))
        throw std::invalid_argument("not a page call: " + script);
    const auto open = script.find('(');
    PageCall call;
    call.function = script.substr(prefix.size(), open - prefix.size());
    // The text between the first and the last parenthesis is wrapped in brackets and read as a
    // JSON array: ("setDeveloperMode",false) becomes ["setDeveloperMode",false], and () becomes an
    // empty array.
    call.args = nlohmann::ordered_json::parse("[" + script.substr(open + 1, script.size() - open - 2) + "]");
    return call;
}

HostPageTest::HostPageTest() {
    log_.Install();
    // The settings outlive a single test, so a theme stored by one would otherwise change the
    // next.
    Platform::Storage::ApplicationData::Current().LocalSettings()->Clear();
    Platform::Storage::Launcher::SetCurrent(launcher_);
    Platform::Storage::GlobalizationPreferences::OverrideLanguages(std::vector<std::string>{"en-US"});
    Platform::AppModel::CoreApplication::OverrideExit([this](std::string_view reason, int status) {
        {
            std::lock_guard lock(exitMutex_);
            lastExitReason_ = reason;
        }
        lastExitStatus_ = status;
        // Counted last: a test that waits for the count then finds the reason and the status
        // already written.
        ++exits_;
    });
    hub_ = Services::AppService::Create({.settingServices = {},
                                         .deviceService = [this](auto&) { return devices_; },
                                         .messageService = {},
                                         .xinputDeviceService = {}});
}

HostPageTest::~HostPageTest() {
    // Work waiting on a timer (the delayed start after the first greeting) runs to its
    // end instead of being left suspended.
    time_.Timers().Advance(std::chrono::seconds(5));
    // The hub holds the page; both go before the UI thread does.
    hub_.reset();
    page_.reset();
    // Jobs queued while the page was released run now, before the replacements they might use are
    // taken away.
    ui_.Drain();
    Platform::Storage::Launcher::SetCurrent(nullptr);
    Platform::Storage::GlobalizationPreferences::OverrideLanguages(std::nullopt);
    // The exit handler captures this fixture and must not stay behind when it is destroyed.
    Platform::AppModel::CoreApplication::OverrideExit(nullptr);
    Architecture::Logger::Log::CloseAndFlush();
}

Views::Entrance::Options HostPageTest::DefaultOptions() const {
    Views::Entrance::Options options;
    options.WebView = browser_;
    options.Hub = hub_;
    options.WebFolder = WebFolder;
    options.VirtualHostName = Host;
    options.RemoteWebUiAddress = RemoteAddress;
    return options;
}

void HostPageTest::Start(Views::Entrance::Options options) {
    page_ = ui_.Run([&] { return Views::Entrance::Create(ui_.Dispatcher(), std::move(options)); });
    // A browser whose start is held has no core yet.
    if (browser_->Core()) WaitUntilNavigated();
}

// A timeout is a fatal failure, but it returns from this helper only and the calling test goes on.
void HostPageTest::WaitUntilNavigated() {
    // Asked on the UI thread, so the start's step that navigates has ended.
    ASSERT_TRUE(UiThread::WaitUntil([&] {
        return ui_.Run([&] {
            const auto core = Core();
            if (!core) return false;
            const auto calls = core->Calls();
            // Having calls is not enough, since the folder mapping is recorded before the
            // navigation.
            return !calls.empty() && calls.back().starts_with("Navigate ");
        });
    }));
}

std::vector<PageCall> HostPageTest::Calls() const {
    std::vector<PageCall> calls;
    for (const auto& script : Core()->Scripts()) calls.push_back(ParsePageCall(script));
    return calls;
}

std::vector<std::string> HostPageTest::CallNames() const {
    std::vector<std::string> names;
    for (const auto& call : Calls()) names.push_back(call.Name());
    return names;
}

// Raises the event directly, so the origin check on posted messages is not part of what these
// tests exercise.
void HostPageTest::Deliver(const std::string& json) {
    // The job hands back the task, which is waited for on the calling thread; the UI thread stays
    // free for steps the handlers queue to it.
    ui_.Run([json] {
           return Architecture::Event::EventBus::NotifyAsync(Architecture::Event::EType::WebMessageReceived, json);
       })
        .Get();
}

std::vector<std::string> HostPageTest::LogLines(Architecture::Logger::LogEventLevel level) const {
    return log_.Messages(level);
}

}  // namespace Dravin::Testing
