/*
 * Keeps the event as a flag under a mutex, with a condition variable to wake the waiters.
 */
#include "Platform/ManualResetEvent.h"

namespace Quorbel::Platform {

void ManualResetEvent::set() {
    {
        std::lock_guard lock(mutex_);
        isSet_ = true;
    }
    // Notifying after the unlock spares woken threads a wait for the mutex.
    signalled_.notify_all();
}

void ManualResetEvent::reset() {
    std::lock_guard lock(mutex_);
    isSet_ = false;
}

bool ManualResetEvent::waitFor(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate returns at once if already set and absorbs spurious wakeups.
    return signalled_.wait_for(lock, timeout, [this] { return isSet_; });
}

}  // namespace Quorbel::Platform
