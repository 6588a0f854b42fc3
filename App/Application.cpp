/*
 * Runs the UI loop and turns outside events into calls on the application. Start posts the
 * construction and first activation to the dispatcher, then runs it. Launches, activations and
 * life-cycle events pass through guarded, and detached coroutines through observe, so that what
 * they throw ends in ReportUnhandledException, which lets the process go on only if a handler
 * marks the failure handled.
 */
#include "App/Application.h"

#include "App/ProcessSignals.h"
#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/Log.h"
#include "Platform/AppModel/CoreApplication.h"

#include <exception>
#include <iostream>

namespace Dravin::App {

using Architecture::Async::Task;
using Architecture::Logger::Log;

namespace {

// What a later start handed over, as the platform delivers it: a launch, or an activation
// by the protocol address.
void activateFromLaterStart(const std::weak_ptr<Application>& weak, std::optional<std::string> address) {
    // The listener holds the application weakly, so a start handed over after its end is ignored.
    auto application = weak.lock();
    if (!application) return;
    if (!address) {
        Log::Information("A later start of the application was handed over as a launch");
        application->Launch(LaunchActivatedEventArgs{});
        return;
    }
    std::optional<Platform::Storage::Uri> uri;
    try {
        uri.emplace(*address);
    } catch (const std::exception& failure) {
        // A malformed address is logged and dropped here, so it neither disturbs the running
        // application nor counts as an unhandled failure.
        Log::Warning("A later start handed over an address that is not one: {0}", failure);
        return;
    }
    Log::Information("A later start of the application was handed over as the activation {0}", *address);
    application->Activate(ActivatedEventArgs{ActivationKind::Protocol, std::move(uri)});
}

}  // namespace

int Application::Start(const Creator& create, std::optional<Platform::Storage::Uri> protocolUri,
                       std::shared_ptr<Platform::AppModel::AppInstance> instance) {
    auto dispatcher = Platform::AppModel::CoreDispatcher::Create();
    Platform::AppModel::CoreApplication::SetMainViewDispatcher(dispatcher);
    std::shared_ptr<Application> application;
    std::shared_ptr<ProcessSignals> signals;
    int status = 0;
    // Posted and not called, so that the application is constructed inside the running loop.
    // Capturing the locals by reference works because Run below blocks while they are in scope.
    dispatcher->Post([&] {
        try {
            application = create(dispatcher);
        } catch (...) {
            const auto text = Architecture::Logger::ExceptionText::FullText(std::current_exception());
            Log::Fatal("The application cannot start: {0}", text);
            std::cerr << "dravin: the application cannot start: " << text << std::endl;
            status = 1;
            // Makes Run return, so that Start can hand back status 1.
            dispatcher->Stop();
            return;
        }
        // Signals and later starts are hooked up once the application exists and before its first
        // launch or activation.
        signals = ProcessSignals::Watch(application);
        if (instance) {
            if (!instance->ListenFailure().empty()) {
                Log::Warning("Later starts of the application cannot reach this one: {0}", instance->ListenFailure());
            }
            instance->Listen(dispatcher->IoContext(), [weak = std::weak_ptr(application)](auto address) {
                activateFromLaterStart(weak, std::move(address));
            });
        }
        if (protocolUri) {
            application->Activate(ActivatedEventArgs{ActivationKind::Protocol, std::move(protocolUri)});
        } else {
            application->Launch(LaunchActivatedEventArgs{});
        }
    });
    dispatcher->Run();
    Platform::AppModel::CoreApplication::SetMainViewDispatcher(nullptr);
    return status;
}

void Application::Launch(const LaunchActivatedEventArgs& args) {
    guarded([&] {
        ensureWindow();
        OnLaunched(args);
    });
}

void Application::Activate(const ActivatedEventArgs& args) {
    guarded([&] {
        ensureWindow();
        OnActivated(args);
    });
}

Task<> Application::Suspend() {
    SuspendingEventArgs args;
    // The handlers run to their end here. The task returned below stands for the deferrals they
    // still hold open; a handler that throws is reported, and the task is returned all the same.
    guarded([&] { Suspending.Raise(args); });
    return args.Raised();
}

void Application::Resume() {
    guarded([&] { Resuming.Raise(); });
}

void Application::EnterBackground() {
    guarded([&] { EnteredBackground.Raise(); });
}

void Application::ReportUnhandledException(std::exception_ptr failure) noexcept {
    UnhandledExceptionEventArgs args{failure, false};
    try {
        UnhandledException.Raise(args);
    } catch (...) {
        // A handler may have set the mark before it threw, so it is taken back: a throwing handler
        // counts as not having handled the failure.
        args.Handled = false;
    }
    if (!args.Handled) {
        Log::Fatal("Unhandled failure ends the application: {0}",
                   Architecture::Logger::ExceptionText::FullText(failure));
        // std::terminate runs no destructors up the stack, so the log has to be written out first.
        Log::CloseAndFlush();
        std::terminate();
    }
}

// The weak pointer means that waiting work does not by itself keep the application alive; a
// coroutine that needs it holds its own, as App::showFirstPage does. The outer task can be
// discarded because observe catches what the work throws.
void Application::RunDetached(Task<> work) { (void)observe(weak_from_this(), std::move(work)); }

void Application::ensureWindow() {
    if (window_) return;
    // Stored before the call, so that MainWindow already works in OnWindowCreated. If that call
    // throws, the window stays and the call is not repeated.
    window_ = std::make_shared<Window>();
    OnWindowCreated(*window_);
}

// Being noexcept, it lets callers such as signal handling go on without a try block of their own.
template <typename F>
void Application::guarded(F&& work) noexcept {
    try {
        work();
    } catch (...) {
        ReportUnhandledException(std::current_exception());
    }
}

Task<> Application::observe(std::weak_ptr<Application> application, Task<> work) {
    std::exception_ptr failure;
    try {
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // If the application is gone by now, there is nobody to report to and the failure is dropped.
    if (auto alive = application.lock()) alive->ReportUnhandledException(failure);
}

}  // namespace Dravin::App
