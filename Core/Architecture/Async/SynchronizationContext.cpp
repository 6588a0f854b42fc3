/*
 * Keeps the current context in a thread_local pointer, so setting it on one thread leaves the
 * others alone.
 */
#include "Core/Architecture/Async/SynchronizationContext.h"

namespace Dravin::Architecture::Async {

namespace {
thread_local std::shared_ptr<SynchronizationContext> currentContext;
}

std::shared_ptr<SynchronizationContext> SynchronizationContext::Current() { return currentContext; }

void SynchronizationContext::SetCurrent(std::shared_ptr<SynchronizationContext> context) {
    currentContext = std::move(context);
}

ContextScope::ContextScope(std::shared_ptr<SynchronizationContext> context) : previous_(currentContext) {
    currentContext = std::move(context);
}

// Nested scopes must end in reverse order, on the thread that opened them, or the wrong context
// comes back.
ContextScope::~ContextScope() { currentContext = std::move(previous_); }

}  // namespace Dravin::Architecture::Async
