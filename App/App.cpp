/*
 * Takes the application from construction to its first page and through its later life-cycle
 * events. The constructor sets up failure handling, logging, the browser's variables and the
 * services in that order, then fills in empty dependencies. A launch and a protocol activation
 * both get the window's frame from rootFrame and hand it to showFirstPage, which waits for a
 * browser environment, navigates to the host page or the error page, and activates the window.
 * Suspending and resuming share the flag suspended_, while failures end in the two logging
 * handlers.
 */
#include "App/App.h"

#include "App/EntranceHost.h"
#include "App/MainViewModel.h"
#include "App/OSVersionHelper.h"
#include "App/ServiceCollection.h"
#include "App/WebView2ErrorPageHost.h"
#include "Core/Architecture/Async/TaskScheduler.h"
#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/LogHelper.h"
#include "Core/Environment/Utils.h"
#include "Core/Models/SystemConfiguration.h"
#include "Core/Services/AppService.h"
#include "Platform/AppModel/CoreApplication.h"
#include "Platform/AppModel/Package.h"
#include "Platform/Storage/ApplicationData.h"
#include "Platform/Storage/GlobalizationPreferences.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace Dravin::App {

using Architecture::Async::Task;
using Architecture::Logger::ExceptionText;
using Architecture::Logger::Log;
using Platform::Browser::WindowActivationState;

namespace {

// {"zh-CN", "en-US"} with "," becomes "zh-CN,en-US". Empty texts at the start leave no separator,
// because the test looks at the result so far and not at the position.
std::string joined(const std::vector<std::string>& texts, const char* separator) {
    std::string text;
    for (const auto& item : texts) {
        if (!text.empty()) text += separator;
        text += item;
    }
    return text;
}

}  // namespace

// The private constructor is out of reach of std::make_shared, hence the plain new. The object has
// to be owned by a shared_ptr, since its coroutines call shared_from_this.
std::shared_ptr<App> App::Create(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher,
                                 Dependencies dependencies) {
    return std::shared_ptr<App>(new App(std::move(dispatcher), std::move(dependencies)));
}

// shared_from_this and weak_from_this do not work until construction is over, so the coroutines
// are only hooked to events here and not started.
App::App(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher, Dependencies dependencies)
    : Application(std::move(dispatcher)), dependencies_(std::move(dependencies)) {
    UnhandledException.Add(&App::OnUnhandledException);
    Architecture::Async::TaskScheduler::SetUnobservedTaskExceptionHandler(&App::OnUnobservedException);

    if (!dependencies_.ConfigureLogger) {
        dependencies_.ConfigureLogger = [] {
            // Whoever started the program from a terminal learns where to look.
            Architecture::Logger::LogHelper::ConfigureLogger(
                Platform::Storage::ApplicationData::Current().LocalFolder() / "Logs",
                [](const std::filesystem::path& file) {
                    std::cerr << "dravin: logging to " << file.string() << std::endl;
                });
        };
    }
    dependencies_.ConfigureLogger();
    // Read once, now that its lines are logged and before the browser's variables are set.
    Models::SystemConfiguration::Current().ConfigureTextCipher();
    Models::SystemConfiguration::Current().ConfigureLogUpload();

    RequiresPointerMode(ApplicationRequiresPointerMode::WhenRequested);

    WebView2Helper::ConfigureWebView2Environment();
    WebView2Helper::LoadCustomRuntimePath();

    ConfigureServices();

    // The handlers hold a plain `this`: the events are members of this same object, and a shared
    // pointer stored in them would keep the application alive for good.
    Suspending.Add([this](SuspendingEventArgs& e) { OnSuspending(e); });
    Resuming.Add([this] { RunDetached(App_Resuming()); });
    EnteredBackground.Add(&App::App_EnteredBackground);

    Log::Information("App started, V{0}, lang: {1}, OS: {2}",
                     OSVersionHelper::GetAppVersion(Platform::AppModel::Package::Current()),
                     joined(Platform::Storage::GlobalizationPreferences::Languages(), ","),
                     OSVersionHelper::GetOSVersionInfo().ToString());

    // Only the dependencies that need no window are filled in here. HostPage and ErrorPage wait
    // for rootFrame, which copies EndProgram, so that one must be set by then.
    if (!dependencies_.CreateWebView2EnvironmentAsync) {
        dependencies_.CreateWebView2EnvironmentAsync = &WebView2Helper::CreateWebView2EnvironmentAsync;
    }
    if (!dependencies_.SetFocusState) {
        dependencies_.SetFocusState = [](bool focused) { Services::AppService::Instance().SetFocusState(focused); };
    }
    if (!dependencies_.EndProgram) {
        dependencies_.EndProgram = [](std::string_view reason, int status) {
            std::cout.flush();
            Platform::AppModel::CoreApplication::Exit(reason, status);
        };
    }
}

void App::OnLaunched(const LaunchActivatedEventArgs& e) {
    // The frame is made even for a prelaunch, which then stops without a page or an activated
    // window. The next ordinary launch finds that frame still empty and fills it.
    auto frame = rootFrame();
    if (e.PrelaunchActivated) return;
    RunDetached(showFirstPage(
        std::move(frame), std::any(e),
        {"开始创建 WebView2 环境...", "WebView2 环境创建成功", "导航到 Entrance 页面...", "WebView2 环境创建失败: "}));
}

void App::OnActivated(const ActivatedEventArgs& e) {
    // Left before rootFrame, so an activation of another kind, or one without an address, neither
    // makes a frame nor brings the window forward.
    if (e.Kind != ActivationKind::Protocol || !e.Uri) return;
    auto frame = rootFrame();
    // The address is passed on and read by nobody.
    RunDetached(showFirstPage(
        std::move(frame), std::any(e.Uri->ToString()),
        {"开始创建 WebView2 环境 (Protocol Activation)...", "WebView2 环境创建成功 (Protocol Activation)",
         "导航到 Entrance 页面 (Protocol Activation)...", "WebView2 环境创建失败 (Protocol Activation): "}));
}

void App::OnWindowCreated(Window& window) {
    // The hub reports its activation work's late failures here, as every unhandled one.
    Services::AppService::SetUnhandledFailureHandler([weak = weak_from_this()](std::exception_ptr failure) {
        // The weak pointer lets the hub keep this handler without keeping the application alive; a
        // failure that comes after its end is dropped.
        if (auto application = weak.lock()) application->ReportUnhandledException(failure);
    });
    window.Activated.Add([this](WindowActivationState state) { Window_Activated(state); });
}

// Needs the window, which Application creates before it calls OnLaunched or OnActivated. Once the
// window has its frame, later calls return at the first test, so the handlers and page types below
// are not set up again.
std::shared_ptr<Frame> App::rootFrame() {
    const auto& window = MainWindow();
    if (auto frame = window->Content()) return frame;
    std::weak_ptr<Application> weak = weak_from_this();
    // The application owns the window and the window owns the frame, so a shared pointer here
    // would close a cycle.
    auto frame = std::make_shared<Frame>([weak](std::exception_ptr failure) {
        if (auto application = weak.lock()) application->ReportUnhandledException(failure);
    });
    frame->NavigationFailed.Add(&App::OnNavigationFailed);
    window->Content(frame);

    // Must come before the error page's factory, which copies the host page type to be able to
    // navigate back to it.
    if (!dependencies_.HostPage) dependencies_.HostPage = EntranceHost::Type(Dispatcher(), window);
    if (!dependencies_.ErrorPage) {
        dependencies_.ErrorPage = [dispatcher = Dispatcher(), host = *dependencies_.HostPage,
                                   end = dependencies_.EndProgram](std::weak_ptr<Frame> shownIn) {
            WebView2ErrorPageHost::Settings settings;
            settings.Dispatcher = dispatcher;
            // The frame is held weakly because it keeps the shown page's type, and with it these
            // settings, in its current entry.
            settings.NavigateToHostPage = [shownIn, host] {
                if (auto frame = shownIn.lock()) frame->Navigate(host);
            };
            settings.EndProgram = end;
            return WebView2ErrorPageHost::Type(std::move(settings));
        };
    }
    return frame;
}

// The arguments are taken by value so that they live in the coroutine while it waits; references
// to the caller's temporaries would dangle.
Task<> App::showFirstPage(std::shared_ptr<Frame> frame, std::any parameter, ShowTexts texts) {
    // Keeps the application alive across the wait below.
    auto self = shared_from_this();
    // The content alone is not enough to test, as it stays null while the environment is being
    // created. If a second start is handed over during that wait, the flag sends it straight to
    // activating the window instead of creating another environment. The flag stays set after a
    // failure too, when the error page is the content.
    if (!frame->Content() && !firstPageRequested_) {
        firstPageRequested_ = true;
        Log::Debug(texts.Creating);
        std::exception_ptr failure;
        try {
            // Only the runtime it chose matters: the host page's browser starts from it.
            auto creating = dependencies_.CreateWebView2EnvironmentAsync();
            co_await creating;
            Log::Information(texts.Created);
            frame->Navigate(*dependencies_.HostPage, std::move(parameter));
            Log::Debug(texts.Navigating);
        } catch (...) {
            // Kept so that the error page is built after the handler has ended. An exception from
            // the new page's OnNavigatedTo arrives here as well, since Navigate lets it through.
            failure = std::current_exception();
        }
        if (failure) {
            const std::string message = ExceptionText::Message(failure);
            // The message is an argument and not part of the format, so braces in it are not taken
            // for placeholders.
            Log::Error(texts.Failed + "{0}", message);
            frame->Navigate(dependencies_.ErrorPage(frame), std::any(message));
        }
    }
    // Reached with the host page, with the error page, and on a repeated launch that only has to
    // bring the window forward.
    activateAndKeepRunning();
}

void App::activateAndKeepRunning() {
    MainWindow()->Activate();
    // Each activation asks again, so a repeated launch replaces the session of the one before.
    if (!Environment::Utils::IsInXbox()) StartExtendedExecutionSession();
}

void App::OnUnhandledException(UnhandledExceptionEventArgs& e) {
    Log::Error("OnUnhandledException, Handled: {0}{1}", e.Handled, ExceptionText::FullText(e.Exception));
    // Without this mark ReportUnhandledException would end the process. The line above logs the
    // value as it was before, which is false unless another handler has set it.
    e.Handled = true;
}

void App::OnUnobservedException(std::exception_ptr failure) {
    Log::Error("OnUnobservedException, Observed: {0}{1}", false, ExceptionText::FullText(failure));
}

void App::OnNavigationFailed(const NavigationFailedEventArgs& e) {
    // The throw does not reach whoever called Navigate: the frame catches it and passes it to its
    // failure callback, which rootFrame ties to ReportUnhandledException. There
    // OnUnhandledException logs it and the program goes on.
    throw std::runtime_error("Failed to load Page " + e.SourcePageType);
}

void App::OnSuspending(SuspendingEventArgs& e) {
    suspended_ = true;
    auto deferral = e.GetDeferral();
    Log::Information("App is suspending...");
    // Completed within the handler, so this deferral does not hold up the task that Suspend
    // returns.
    deferral.Complete();
}

Task<> App::App_Resuming() {
    auto self = shared_from_this();
    Log::Information("App is resuming...");
    // A resume without a suspension before it is only logged. The flag is cleared before the wait,
    // so a second resume that arrives while the prompt is under way does not prompt again.
    if (!suspended_) co_return;
    suspended_ = false;
    auto prompted =
        Architecture::Event::EventBus::NotifyAsync(Architecture::Event::EType::PromptMsg, std::string("ResumingTips"));
    co_await prompted;
}

void App::App_EnteredBackground() { Log::Information("App entered background."); }

void App::Window_Activated(WindowActivationState state) {
    // Every state but Deactivated counts as having the focus, whichever way the window was
    // activated.
    dependencies_.SetFocusState(state != WindowActivationState::Deactivated);
}

void App::StartExtendedExecutionSession() { RunDetached(requestExtendedExecution()); }

Task<> App::requestExtendedExecution() {
    auto self = shared_from_this();
    auto session = std::make_shared<ExtendedExecutionSession>();
    session->Reason(ExtendedExecutionReason::Unspecified);
    session->Description("Gamepad connection detective");
    // An earlier session is replaced, not closed.
    extendedExecutionSession_ = session;
    // Subscribed before the request is made, so a revocation that follows at once is not missed.
    // The member holds the session after this coroutine has ended.
    session->Revoked.Add(&App::ExtendedExecutionSession_Revoked);
    auto request = session->RequestExtensionAsync();
    const auto result = co_await request;
    Log::Information("StartExtendedExecutionSession result: {0}", ToString(result));
}

void App::ExtendedExecutionSession_Revoked() { Log::Information("ExtendedExecutionSession_Revoked"); }

void App::ConfigureServices() {
    // The provider is static: GetService works without an application object and gives null until
    // this has run.
    serviceProvider_ = ServiceCollection().AddTransient<MainViewModel>().BuildServiceProvider();
}

}  // namespace Dravin::App
