#pragma once

#include <functional>
#include <memory>

namespace Dravin::Architecture::Async {

// Where a continuation goes back to after a wait. The UI thread installs its
// dispatcher as the current context; every other thread has none, and an awaiting
// coroutine there resumes on whichever thread finished the awaited task.
class SynchronizationContext {
public:
    virtual ~SynchronizationContext() = default;

    // Queues `work` to run later in this context. Must not run it inline.
    virtual void Post(std::function<void()> work) = 0;

    static std::shared_ptr<SynchronizationContext> Current();
    static void SetCurrent(std::shared_ptr<SynchronizationContext> context);
};

// Installs a context for the current thread for the scope's lifetime.
class ContextScope {
public:
    explicit ContextScope(std::shared_ptr<SynchronizationContext> context);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    std::shared_ptr<SynchronizationContext> previous_;
};

}  // namespace Dravin::Architecture::Async
