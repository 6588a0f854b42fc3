/*
 * Completes a suspension's task once the raising and each deferral have released their share of a
 * common count.
 */
#include "App/SuspendingEventArgs.h"

#include <mutex>

namespace Dravin::App {

// How many parties (the raising, each deferral) the suspension still waits for.
struct SuspendingState {
    std::mutex mutex;
    // Starts at 1 for the raising itself: a deferral taken and completed inside a handler goes
    // from 2 back to 1 and cannot finish the suspension early.
    int outstanding = 1;
    Architecture::Async::TaskCompletionSource<> done;

    void Release() {
        {
            std::lock_guard lock(mutex);
            if (--outstanding > 0) return;
        }
        // Outside the lock, so code continued from here may take the mutex.
        done.TrySetResult();
    }
};

void SuspendingEventArgs::Deferral::Complete() {
    if (auto state = std::exchange(state_, nullptr)) state->Release();
}

SuspendingEventArgs::SuspendingEventArgs() : state_(std::make_shared<SuspendingState>()) {}

SuspendingEventArgs::Deferral SuspendingEventArgs::GetDeferral() {
    {
        std::lock_guard lock(state_->mutex);
        ++state_->outstanding;
    }
    return Deferral(state_);
}

Architecture::Async::Task<> SuspendingEventArgs::Raised() {
    auto done = state_->done.GetTask();
    state_->Release();
    return done;
}

}  // namespace Dravin::App
