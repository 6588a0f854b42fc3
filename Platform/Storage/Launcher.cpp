/*
 * Holds the process-wide launcher, created on first use under a mutex; callers get a shared
 * pointer, so a launcher in use survives being replaced.
 */
#include "Platform/Storage/Launcher.h"

#include "Platform/Storage/XdgOpenLauncher.h"

#include <mutex>

namespace Dravin::Platform::Storage {

namespace {

std::mutex launcherMutex;

// Never deleted, so it stays usable during process exit.
std::shared_ptr<ILauncher>& installed() {
    static auto* launcher = new std::shared_ptr<ILauncher>();
    return *launcher;
}

}  // namespace

std::shared_ptr<ILauncher> Launcher::Current() {
    std::lock_guard lock(launcherMutex);
    if (!installed()) installed() = std::make_shared<XdgOpenLauncher>();
    return installed();
}

void Launcher::SetCurrent(std::shared_ptr<ILauncher> launcher) {
    std::lock_guard lock(launcherMutex);
    installed() = std::move(launcher);
}

}  // namespace Dravin::Platform::Storage
