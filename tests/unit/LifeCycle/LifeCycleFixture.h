/*
 * Runs the application on a UI thread of its own and puts recording callbacks where it would reach
 * the browser runtime, the pages or the focus flag. A test may first change environment_ or
 * dependencies_, then calls Create and Launch, and reads Steps for the order of calls and Lines
 * for the log. The constructor also installs process-wide hooks and overrides, which the
 * destructor clears again. Steps are added on the UI thread and read on the test's, so one mutex
 * guards the list.
 */
#pragma once

#include "App/App.h"
#include "App/Page.h"
#include "App/PageType.h"
#include "Core/Architecture/Async/TaskScheduler.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/WebView2Helper/WebView2Helper.h"
#include "Platform/AppModel/AnalyticsInfo.h"
#include "Platform/Storage/ApplicationDataContainer.h"
#include "Platform/Storage/GlobalizationPreferences.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/TempFolder.h"
#include "fixtures/UiThread.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Dravin::Testing {

// The application on a UI thread of its own with its platform played by the test: the
// browser runtime, the pages, the service hub's focus flag and the log.
class LifeCycleFixture : public ::testing::Test {
protected:
    // A page that records its navigation.
    class RecordingPage final : public App::Page {
    public:
        RecordingPage(LifeCycleFixture& fixture, std::string name) : fixture_(fixture), name_(std::move(name)) {}
        void OnNavigatedTo(const std::any& parameter) override {
            // The pointer form of any_cast gives null for an empty or differently typed parameter
            // instead of throwing. Without text the step is "Navigate Entrance"; with the text "x"
            // it is "Navigate Entrance x".
            const auto* text = std::any_cast<std::string>(&parameter);
            fixture_.Step("Navigate " + name_ + (text != nullptr ? " " + *text : std::string()));
        }

    private:
        // A reference only, so the page must be gone before the fixture is.
        LifeCycleFixture& fixture_;
        std::string name_;
    };

    LifeCycleFixture() {
        WebView2Helper::Hooks hooks;
        hooks.SetEnvironmentVariable = [this](const std::string& name, const std::string&) { Step("Set " + name); };
        // Reports each variable as unset, so that settings of the machine running the tests do not
        // come in through this hook.
        hooks.GetEnvironmentVariable = [](const std::string&) { return std::optional<std::string>(); };
        hooks.LocalFolder = [this] { return folder_.Path(); };
        hooks.LocalSettings = [this] { return settings_; };
        WebView2Helper::SetHooks(std::move(hooks));
        Platform::Storage::GlobalizationPreferences::OverrideLanguages(std::vector<std::string>{"fr-FR", "en-US"});

        // The log capture starts when the application configures its logger, not when the fixture
        // is built, so lines reach it only from that step on.
        dependencies_.ConfigureLogger = [this] {
            Step("ConfigureLogger");
            log_.Install();
        };
        // Reads environment_ at the time of the call, so a test can exchange the task until the
        // application asks for it.
        dependencies_.CreateWebView2EnvironmentAsync = [this] {
            Step("CreateEnvironment");
            return environment_;
        };
        dependencies_.SetFocusState = [this](bool focused) { Step(focused ? "Focus true" : "Focus false"); };
        dependencies_.HostPage = App::PageType{"Dravin::Views::Entrance",
                                               [this] { return std::make_shared<RecordingPage>(*this, "Entrance"); }};
        dependencies_.ErrorPage = [this](std::weak_ptr<App::Frame>) {
            return App::PageType{"Dravin::Views::WebView2ErrorPage",
                                 [this] { return std::make_shared<RecordingPage>(*this, "WebView2ErrorPage"); }};
        };
        dependencies_.EndProgram = [this](std::string_view, int status) { Step("End " + std::to_string(status)); };
    }

    ~LifeCycleFixture() override {
        // The application goes first and on its own UI thread, while the members its callbacks
        // capture through this still exist.
        ui_.Run([&] { app_.reset(); });
        Architecture::Async::TaskScheduler::SetUnobservedTaskExceptionHandler(nullptr);
        Platform::Storage::GlobalizationPreferences::OverrideLanguages(std::nullopt);
        Platform::AppModel::AnalyticsInfo::OverrideDeviceFamily(std::nullopt);
        // The installed hooks capture this fixture; left in place, they would point to a destroyed
        // object in the next test.
        WebView2Helper::SetHooks({});
        Architecture::Logger::Log::CloseAndFlush();
    }

    void Create() {
        ui_.Run([&] { app_ = App::App::Create(ui_.Dispatcher(), dependencies_); });
    }
    void Launch(App::LaunchActivatedEventArgs args = {}) {
        // Run covers the call itself; Drain then works off what the launch queued on the UI
        // thread, so that a test can check the outcome right away. A task that is still pending
        // does not hold it up.
        ui_.Run([&] { app_->Launch(args); });
        ui_.Drain();
    }

    void Step(std::string step) {
        std::lock_guard lock(mutex_);
        steps_.push_back(std::move(step));
    }
    // Returns a copy made under the lock, so a test can inspect it while further steps come in.
    std::vector<std::string> Steps() const {
        std::lock_guard lock(mutex_);
        return steps_;
    }
    void ClearSteps() {
        std::lock_guard lock(mutex_);
        steps_.clear();
    }
    std::string Lines() const { return log_.Lines(); }

    // Declared before settings_, whose initializer takes its path from this folder.
    TempFolder folder_;
    std::shared_ptr<Platform::Storage::ApplicationDataContainer> settings_ =
        std::make_shared<Platform::Storage::ApplicationDataContainer>(folder_.Path() / "LocalSettings.json");
    CapturedLog log_{CapturedLog::Options{.Logger = {.MinimumLevel = Architecture::Logger::LogEventLevel::Debug},
                                          .InstallNow = false}};
    // Completed from the start with a made-up environment, so by default a launch finds a runtime
    // without waiting. Tests replace it with a failed or a pending task.
    Architecture::Async::Task<WebView2Helper::Environment> environment_ =
        Architecture::Async::Task<WebView2Helper::Environment>::FromResult(
            std::make_shared<Platform::Browser::CoreWebView2Environment>(
                "/chromium", "1.2.3.4", "/profile", Platform::Browser::CoreWebView2EnvironmentOptions{}));
    App::App::Dependencies dependencies_;
    UiThread ui_;
    std::shared_ptr<App::App> app_;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> steps_;
};

}  // namespace Dravin::Testing
