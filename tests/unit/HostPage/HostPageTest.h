#pragma once

#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Logger/LogEvent.h"
#include "Core/Services/AppService.h"
#include "Views/Entrance.h"
#include "fixtures/IdleDevicePorts.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/RecordingBrowser.h"
#include "fixtures/RecordingLauncher.h"
#include "fixtures/UiThread.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Dravin::Testing {

class CountingDeviceService final : public Services::DeviceService {
public:
    CountingDeviceService() : DeviceService(IdleDevicePorts::Instance()) {}
    void Init() override { ++inits; }
    std::atomic<int> inits{0};
};

// One script call as the page receives it.
struct PageCall {
    std::string function;         // "sendFromBackend" or "dispatch"
    nlohmann::ordered_json args;  // the arguments as a JSON array
    // "function action", for checking orders.
    std::string Name() const;
};

// The host page over a recording browser, a hub with the real bridge and settings (in
// the test program's own local folder) and counting device services, on a UI thread of
// its own, with virtual time, a recording launcher and a captured log.
class HostPageTest : public ::testing::Test {
protected:
    static constexpr const char* Host = "dravin.localhost";
    static constexpr const char* LocalOrigin = "http://dravin.localhost";
    static constexpr const char* RemoteAddress = "https://ui.dravin.example/app/";
    static constexpr const char* RemoteOrigin = "https://ui.dravin.example";
    static constexpr const char* WebFolder = "/opt/dravin/Web";

    HostPageTest();
    ~HostPageTest() override;

    // Builds the page on the UI thread and, unless the browser's start is held, waits
    // until the browser has been given the page to load.
    void Start(Views::Entrance::Options options = {});
    void WaitUntilNavigated();
    Views::Entrance::Options DefaultOptions() const;

    std::shared_ptr<RecordingBrowserCore> Core() const { return browser_->Core(); }
    std::vector<PageCall> Calls() const;
    std::vector<std::string> CallNames() const;
    void ClearCalls() { Core()->ClearScripts(); }

    // Publishes a page message on the UI thread, as the page's path does once it has
    // accepted a message, and waits until the bridge has dealt with it (a greeting
    // includes the host page's follow-up).
    void Deliver(const std::string& json);
    // Publishes a notification on the UI thread and waits for every subscriber.
    template <typename T>
    void Notify(Architecture::Event::EType type, T payload) {
        ui_.Run([type, payload] { return Architecture::Event::EventBus::NotifyAsync(type, payload); }).Get();
    }

    std::vector<std::string> LogLines(Architecture::Logger::LogEventLevel level) const;

    ManualTimeScope time_;
    UiThread ui_;
    CapturedLog log_{CapturedLog::Options{.Logger = {.MinimumLevel = Architecture::Logger::LogEventLevel::Debug},
                                          .InstallNow = false}};
    std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
    std::shared_ptr<RecordingBrowser> browser_ = std::make_shared<RecordingBrowser>();
    std::shared_ptr<CountingDeviceService> devices_ = std::make_shared<CountingDeviceService>();
    std::shared_ptr<Services::AppService> hub_;
    std::shared_ptr<Views::Entrance> page_;
    // Why the application last asked to end.
    std::string LastExitReason() const {
        std::lock_guard lock(exitMutex_);
        return lastExitReason_;
    }

    std::atomic<int> exits_{0};
    std::atomic<int> lastExitStatus_{-1};

private:
    mutable std::mutex exitMutex_;
    std::string lastExitReason_;
};

// Parses "window.vueApp.<function>(<arguments>)".
PageCall ParsePageCall(const std::string& script);

}  // namespace Dravin::Testing
