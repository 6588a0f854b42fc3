#pragma once

#include "App/ActivatedEventArgs.h"
#include "App/LaunchActivatedEventArgs.h"
#include "App/SuspendingEventArgs.h"
#include "App/UnhandledExceptionEventArgs.h"
#include "App/Window.h"
#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Platform/AppModel/AppInstance.h"
#include "Platform/AppModel/CoreDispatcher.h"
#include "Platform/Storage/Uri.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace Dravin::App {

enum class ApplicationRequiresPointerMode { Auto, WhenRequested };

// The application as the platform runs it: its window, its life-cycle events and the
// routing of failures that escape UI work. Everything here runs on the UI thread.
class Application : public std::enable_shared_from_this<Application> {
public:
    using Creator = std::function<std::shared_ptr<Application>(std::shared_ptr<Platform::AppModel::CoreDispatcher>)>;

    // Makes the calling thread the UI thread: constructs the application there through
    // `create`, launches it (or, given an address, activates it by that protocol address),
    // turns the process's job-control and end signals into its life-cycle events, and
    // runs the UI loop. Given the instance that holds the local data folder, activations
    // of later starts reach the application as launches or protocol activations. Returns
    // only when the application could not be constructed.
    static int Start(const Creator& create, std::optional<Platform::Storage::Uri> protocolUri,
                     std::shared_ptr<Platform::AppModel::AppInstance> instance = nullptr);

    virtual ~Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    const std::shared_ptr<Platform::AppModel::CoreDispatcher>& Dispatcher() const { return dispatcher_; }
    // Null until the first launch or activation.
    const std::shared_ptr<Window>& MainWindow() const { return window_; }

    // Whether the platform shows a pointer for game-pad navigation; only consoles do.
    ApplicationRequiresPointerMode RequiresPointerMode() const { return requiresPointerMode_; }
    void RequiresPointerMode(ApplicationRequiresPointerMode mode) { requiresPointerMode_ = mode; }

    Architecture::Event::TypedEvent<UnhandledExceptionEventArgs&> UnhandledException;
    Architecture::Event::TypedEvent<SuspendingEventArgs&> Suspending;
    Architecture::Event::TypedEvent<> Resuming;
    Architecture::Event::TypedEvent<> EnteredBackground;

    // The platform's side. A launch or activation creates the window first when there is
    // none yet (OnWindowCreated).
    void Launch(const LaunchActivatedEventArgs& args);
    void Activate(const ActivatedEventArgs& args);
    // Completes once every deferral that the Suspending handlers took has completed.
    Architecture::Async::Task<> Suspend();
    void Resume();
    void EnterBackground();
    // A failure that escaped UI work goes to UnhandledException; the process ends unless
    // a handler marks it handled.
    void ReportUnhandledException(std::exception_ptr failure) noexcept;

protected:
    explicit Application(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher)
        : dispatcher_(std::move(dispatcher)) {}

    virtual void OnLaunched(const LaunchActivatedEventArgs&) {}
    virtual void OnActivated(const ActivatedEventArgs&) {}
    virtual void OnWindowCreated(Window&) {}

    // Lets UI work that waits run on by itself; its failure reaches UnhandledException.
    void RunDetached(Architecture::Async::Task<> work);

private:
    void ensureWindow();
    template <typename F>
    void guarded(F&& work) noexcept;
    static Architecture::Async::Task<> observe(std::weak_ptr<Application> application,
                                               Architecture::Async::Task<> work);

    const std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher_;
    std::shared_ptr<Window> window_;
    ApplicationRequiresPointerMode requiresPointerMode_ = ApplicationRequiresPointerMode::Auto;
};

}  // namespace Dravin::App
