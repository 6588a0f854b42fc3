#include "Core/Architecture/Async/TurnQueue.h"

#include <utility>

namespace Dravin::Architecture::Async {

std::optional<Task<>> TurnQueue::TryEnter() {
    std::lock_guard lock(mutex_);
    if (!taken_) {
        taken_ = true;
        return Task<>::CompletedTask();
    }
    if (waiting_.size() >= maxWaiting_) return std::nullopt;
    return waiting_.emplace_back().GetTask();
}

void TurnQueue::Leave() {
    TaskCompletionSource<> next;
    {
        std::lock_guard lock(mutex_);
        if (waiting_.empty()) {
            taken_ = false;
            return;
        }
        next = std::move(waiting_.front());
        waiting_.pop_front();
    }
    // Outside the lock: a waiter without a context resumes right here and may enter again.
    next.SetResult();
}

}  // namespace Dravin::Architecture::Async
