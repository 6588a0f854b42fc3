#pragma once

#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Logger/RepeatedLines.h"
#include "Core/Models/SystemConfiguration.h"
#include "Core/Services/DeviceService.h"
#include "Core/Services/SettingServices.h"
#include "Core/Services/WebMessageService.h"
#include "Platform/AppModel/CoreApplication.h"
#include "Platform/Storage/ApplicationData.h"
#include "Platform/Storage/ApplicationLanguages.h"
#include "Platform/Storage/GlobalizationPreferences.h"
#include "Platform/Storage/Launcher.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/IdleDevicePorts.h"
#include "fixtures/RecordingLauncher.h"
#include "RecordingPage.h"
#include "fixtures/UiThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Dravin::Testing {

// The bridge as the application runs it: a UI thread, the process's local settings (in
// the test's own folder), and recording doubles of the page, the launcher and the log.
class BridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Read once, before any test captures the log.
        (void)Models::SystemConfiguration::Current();
    }

    BridgeTest() {
        settings_->Container()->Clear();
        Platform::Storage::Launcher::SetCurrent(launcher_);
        Platform::Storage::GlobalizationPreferences::OverrideLanguages(std::vector<std::string>{"en-US"});
        Platform::AppModel::CoreApplication::OverrideExit([this](std::string_view, int) { ++exits_; });
    }

    ~BridgeTest() override {
        Platform::Storage::Launcher::SetCurrent(nullptr);
        Platform::Storage::GlobalizationPreferences::OverrideLanguages(std::nullopt);
        Platform::AppModel::CoreApplication::OverrideExit(nullptr);
    }

    // Hands a page message to the UI thread as the host page does; the task completes
    // when the bridge has dealt with it.
    Architecture::Async::Task<> Deliver(const std::string& json) {
        return ui_.Run([json] {
            return Architecture::Event::EventBus::NotifyAsync(Architecture::Event::EType::WebMessageReceived, json);
        });
    }
    void Send(const std::string& json) { Deliver(json).Get(); }

    std::vector<CapturedLog::Entry> Log() const { return log_.Entries(); }
    // Forgets which kinds of repeated lines were written, as a quiet second would: each
    // case of a table has its lines written, however soon it follows the last.
    static void ForgetRepeatedLines() { Architecture::Logger::RepeatedLines::SetCurrent(nullptr); }
    std::string Stored(const std::string& key) const { return settings_->Get<std::string>(key, "<none>"); }

    UiThread ui_;
    CapturedLog log_{CapturedLog::Options{.Logger = {.MinimumLevel = Architecture::Logger::LogEventLevel::Debug},
                                          .FreshPageBudget = true}};
    RecordingPage page_{ui_.Dispatcher()};
    std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
    std::shared_ptr<Services::SettingServices> settings_ = std::make_shared<Services::SettingServices>();
    std::shared_ptr<Services::DeviceService> deviceService_ =
        std::make_shared<Services::DeviceService>(IdleDevicePorts::Instance());
    std::shared_ptr<Services::WebMessageService> bridge_ =
        Services::WebMessageService::Create(settings_, deviceService_);
    std::atomic<int> exits_{0};
};

}  // namespace Dravin::Testing
