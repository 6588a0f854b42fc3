/*
 * Holds one process-wide failure handler behind a mutex and passes reported failures to it.
 */
#include "Core/Architecture/Async/TaskScheduler.h"

#include <memory>
#include <mutex>

namespace Dravin::Architecture::Async {

namespace {
std::mutex handlerMutex;
std::shared_ptr<TaskScheduler::UnobservedHandler> unobservedHandler;
}  // namespace

void TaskScheduler::SetUnobservedTaskExceptionHandler(UnobservedHandler handler) {
    // An empty function is stored as null, which turns reporting off.
    auto next = handler ? std::make_shared<UnobservedHandler>(std::move(handler)) : nullptr;
    std::lock_guard lock(handlerMutex);
    unobservedHandler = std::move(next);
}

void TaskScheduler::ReportUnobserved(std::exception_ptr failure) noexcept {
    std::shared_ptr<UnobservedHandler> handler;
    {
        std::lock_guard lock(handlerMutex);
        // The copy lets the handler run outside the lock, so it may replace itself and still stays
        // alive until its call ends.
        handler = unobservedHandler;
    }
    if (!handler || !failure) return;
    try {
        (*handler)(failure);
    } catch (...) {
        // A failing handler must not take the reporting thread with it.
    }
}

}  // namespace Dravin::Architecture::Async
