/*
 * Keeps the process-wide state that the application's end needs, together with the main view's
 * dispatcher, all behind one mutex. Exit copies what it needs, then either calls the override or
 * goes through the end actions, the log and the browser child before leaving the process.
 * ExitWithFailure reports its reason first and then takes the same path.
 */
#include "Platform/AppModel/CoreApplication.h"

#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/RepeatedLines.h"
#include "Platform/AppModel/CoreDispatcher.h"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <iostream>
#include <mutex>
#include <vector>

namespace Dravin::Platform::AppModel {

namespace {

std::mutex mutex;
std::shared_ptr<IBrowserTermination> browserTermination;
std::function<void(std::string_view, int)> exitOverride;
std::vector<std::function<void()>> endActions;
std::shared_ptr<CoreDispatcher> mainViewDispatcher;

}  // namespace

void CoreApplication::Exit(std::string_view reason, int status) {
    std::shared_ptr<IBrowserTermination> browser;
    std::function<void(std::string_view, int)> overridden;
    std::vector<std::function<void()>> actions;
    {
        // Only copying happens under the lock. The mutex is not recursive, so an action that
        // called AtOrderlyEnd with it held would deadlock; as it is, an action added that late is
        // stored but not run by this call.
        std::lock_guard lock(mutex);
        browser = browserTermination;
        overridden = exitOverride;
        actions = endActions;
    }
    if (overridden) {
        overridden(reason, status);
        return;
    }
    for (const auto& action : actions) {
        // Caught for each action, so that a std::exception from one stops neither the later
        // actions nor the final flush of the log.
        try {
            action();
        } catch (const std::exception& e) {
            Architecture::Logger::Log::Error("An action at the application's end failed: {Message}", e.what());
        }
    }
    // The lines counted in the last second would otherwise go untold.
    Architecture::Logger::RepeatedLines::ReportCurrent();
    // Last, so that a log which ends otherwise tells of a kill or a crash.
    Architecture::Logger::Log::CloseAndFlushAfter(Architecture::Logger::LogEventLevel::Information,
                                                  "The application ends ({Reason}); exit status {Status}", reason,
                                                  status);
    // Ended explicitly, because _exit runs no destructor that could do it.
    if (browser) browser->TerminateBrowser();
    ::_exit(status);
}

void CoreApplication::AtOrderlyEnd(std::function<void()> action) {
    std::lock_guard lock(mutex);
    endActions.push_back(std::move(action));
}

void CoreApplication::ExitWithFailure(const std::string& reason) {
    Architecture::Logger::Log::Fatal("The application ends: {0}", reason);
    std::cerr << program_invocation_short_name << ": " << reason << std::endl;
    // With an override in place Exit can return, and then this method returns to its caller too.
    Exit(reason, 1);
}

void CoreApplication::SetBrowserTermination(std::shared_ptr<IBrowserTermination> browser) {
    std::lock_guard lock(mutex);
    browserTermination = std::move(browser);
}

std::shared_ptr<CoreDispatcher> CoreApplication::MainViewDispatcher() {
    std::lock_guard lock(mutex);
    return mainViewDispatcher;
}

void CoreApplication::SetMainViewDispatcher(std::shared_ptr<CoreDispatcher> dispatcher) {
    std::lock_guard lock(mutex);
    mainViewDispatcher = std::move(dispatcher);
}

void CoreApplication::OverrideExit(std::function<void(std::string_view, int)> exit) {
    std::lock_guard lock(mutex);
    exitOverride = std::move(exit);
}

}  // namespace Dravin::Platform::AppModel
