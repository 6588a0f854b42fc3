#pragma once

#include "App/Application.h"
#include "App/ExtendedExecutionSession.h"
#include "App/Frame.h"
#include "App/NavigationFailedEventArgs.h"
#include "App/PageType.h"
#include "App/ServiceProvider.h"
#include "Core/Architecture/Async/Task.h"
#include "Core/WebView2Helper/WebView2Helper.h"
#include "Platform/Browser/WindowActivationState.h"

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Dravin::App {

// The application object: prepares logging and the browser's environment before any
// window exists, shows the host page once a browser runtime works (else the runtime
// error page), keeps running in the background, reports the window's activation to the
// service hub and turns suspension and resumption into log lines and a prompt for the page.
class App final : public Application {
public:
    // What the application uses; an empty member takes the real one. For tests.
    struct Dependencies {
        std::function<void()> ConfigureLogger;
        std::function<Architecture::Async::Task<WebView2Helper::Environment>()> CreateWebView2EnvironmentAsync;
        std::function<void(bool focused)> SetFocusState;
        std::optional<PageType> HostPage;
        // Made for the frame it is shown in.
        std::function<PageType(std::weak_ptr<Frame> frame)> ErrorPage;
        // Ends the program at once, saying why, with a status.
        std::function<void(std::string_view reason, int status)> EndProgram;
    };

    // Constructs the application on the UI thread of `dispatcher` (call it there).
    static std::shared_ptr<App> Create(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher,
                                       Dependencies dependencies = {});

    // Resolves T from the application's service container; null when not registered.
    template <typename T>
    static std::shared_ptr<T> GetService() {
        return serviceProvider_ ? serviceProvider_->GetService<T>() : nullptr;
    }

protected:
    void OnLaunched(const LaunchActivatedEventArgs& e) override;
    void OnActivated(const ActivatedEventArgs& e) override;
    void OnWindowCreated(Window& window) override;

private:
    // The log texts of a launch and of a protocol activation.
    struct ShowTexts {
        std::string Creating;
        std::string Created;
        std::string Navigating;
        std::string Failed;
    };

    App(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher, Dependencies dependencies);

    static void OnUnhandledException(UnhandledExceptionEventArgs& e);
    static void OnUnobservedException(std::exception_ptr failure);
    static void OnNavigationFailed(const NavigationFailedEventArgs& e);
    void OnSuspending(SuspendingEventArgs& e);
    Architecture::Async::Task<> App_Resuming();
    static void App_EnteredBackground();
    void Window_Activated(Platform::Browser::WindowActivationState state);
    void StartExtendedExecutionSession();
    Architecture::Async::Task<> requestExtendedExecution();
    static void ExtendedExecutionSession_Revoked();
    static void ConfigureServices();

    // The window's frame, made on first use.
    std::shared_ptr<Frame> rootFrame();
    Architecture::Async::Task<> showFirstPage(std::shared_ptr<Frame> frame, std::any parameter, ShowTexts texts);
    void activateAndKeepRunning();

    Dependencies dependencies_;
    std::shared_ptr<ExtendedExecutionSession> extendedExecutionSession_;
    bool suspended_ = false;
    // Set once a launch has begun to find a runtime: the host page is made once only.
    bool firstPageRequested_ = false;
    static inline std::shared_ptr<ServiceProvider> serviceProvider_;
};

}  // namespace Dravin::App
