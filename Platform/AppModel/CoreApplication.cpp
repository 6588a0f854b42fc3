#include "Platform/AppModel/CoreApplication.h"

#include "Core/Architecture/Logger/Log.h"

#include <unistd.h>

#include <mutex>

namespace Dravin::Platform::AppModel {

namespace {

std::mutex exitMutex;
std::shared_ptr<IBrowserTermination> browserTermination;
std::function<void(int)> exitOverride;

}  // namespace

void CoreApplication::Exit(int status) {
    std::shared_ptr<IBrowserTermination> browser;
    std::function<void(int)> overridden;
    {
        std::lock_guard lock(exitMutex);
        browser = browserTermination;
        overridden = exitOverride;
    }
    if (overridden) {
        overridden(status);
        return;
    }
    Architecture::Logger::Log::CloseAndFlush();
    if (browser) browser->TerminateBrowser();
    ::_exit(status);
}

void CoreApplication::SetBrowserTermination(std::shared_ptr<IBrowserTermination> browser) {
    std::lock_guard lock(exitMutex);
    browserTermination = std::move(browser);
}

void CoreApplication::OverrideExit(std::function<void(int)> exit) {
    std::lock_guard lock(exitMutex);
    exitOverride = std::move(exit);
}

}  // namespace Dravin::Platform::AppModel
