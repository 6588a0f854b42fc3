/*
 * Links tasks to the pool and the timer service, and builds Delay and WhenAll on completion
 * sources whose copies live in the callbacks that complete them.
 */
#include "Core/Architecture/Async/Task.h"

#include "Core/Architecture/Async/ThreadPool.h"
#include "Core/Architecture/Async/TimerService.h"

namespace Dravin::Architecture::Async {

namespace Detail {

void PostToPool(std::function<void()> work) { ThreadPool::Post(std::move(work)); }

void ScheduleAfter(std::chrono::nanoseconds delay, std::function<void()> callback) {
    TimerService::Current()->Schedule(delay, std::move(callback));
}

}  // namespace Detail

Task<> Task<>::Delay(std::chrono::nanoseconds delay) {
    // A zero or negative delay gives a finished task, so awaiting it does not suspend.
    if (delay <= std::chrono::nanoseconds::zero()) return CompletedTask();
    TaskCompletionSource<> source;
    Detail::ScheduleAfter(delay, [source] { source.TrySetResult(); });
    return source.GetTask();
}

Task<> Task<>::WhenAll(std::vector<Task<>> tasks) {
    if (tasks.empty()) return CompletedTask();
    TaskCompletionSource<> source;
    auto all = std::make_shared<const std::vector<Task<>>>(std::move(tasks));
    // Set to the full count before any callback is registered, since OnCompleted runs inline for a
    // finished task. With three tasks the callbacks see 3, 2 and 1, and the one that sees 1
    // settles the result.
    auto remaining = std::make_shared<std::atomic<std::size_t>>(all->size());
    for (const auto& task : *all) {
        task.State()->OnCompleted([source, all, remaining] {
            if (remaining->fetch_sub(1, std::memory_order_acq_rel) != 1) return;
            std::exception_ptr first;
            // Goes through all tasks even after finding a failure, so that later ones are marked
            // observed too.
            for (const auto& each : *all) {
                each.State()->MarkObserved();
                if (!first && each.State()->Failure()) first = each.State()->Failure();
            }
            if (first) {
                source.TrySetException(first);
            } else {
                source.TrySetResult();
            }
        });
    }
    return source.GetTask();
}

}  // namespace Dravin::Architecture::Async
