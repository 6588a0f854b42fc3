#pragma once

#include <exception>
#include <functional>

namespace Dravin::Architecture::Async {

// Process-wide hooks of the task layer.
class TaskScheduler {
public:
    using UnobservedHandler = std::function<void(std::exception_ptr)>;

    // Receives each failure of a task that nobody awaited or waited for, once, when
    // the last reference to that task goes away. Called on whichever thread drops it;
    // the handler must be thread-safe and must not throw. Without a handler such
    // failures are dropped.
    static void SetUnobservedTaskExceptionHandler(UnobservedHandler handler);

    // Hands a failure to the handler; used by the task layer and by code that runs
    // work no task carries (posted callbacks).
    static void ReportUnobserved(std::exception_ptr failure) noexcept;
};

}  // namespace Dravin::Architecture::Async
