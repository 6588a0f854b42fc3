/*
 * Provides the timer service in use: the one given to SetCurrent, else a shared default that runs
 * callbacks on the thread pool. The default keeps each pending timer in a map under its id.
 * Schedule adds the entry, and the expiring timer or Cancel removes it, so a callback runs at most
 * once.
 */
#include "Core/Architecture/Async/TimerService.h"

#include "Core/Architecture/Async/TaskScheduler.h"
#include "Core/Architecture/Async/ThreadPool.h"

#include <asio/steady_timer.hpp>

#include <mutex>
#include <unordered_map>

namespace Dravin::Architecture::Async {

namespace {

class PoolTimerService final : public ITimerService, public std::enable_shared_from_this<PoolTimerService> {
public:
    TimerId Schedule(std::chrono::nanoseconds delay, Callback callback) override {
        auto timer = std::make_shared<asio::steady_timer>(ThreadPool::Executor(), delay);
        TimerId id;
        {
            // The entry must exist before the wait starts: a very short delay could fire on a pool
            // thread at once, and Take would mistake the missing entry for a cancellation.
            std::lock_guard lock(mutex_);
            id = ++lastId_;
            timers_.emplace(id, timer);
        }
        // A cancelled wait also calls this handler, with an error code. The code is ignored and
        // Take alone decides, which also covers a Cancel that arrives after expiry but before the
        // callback. The captures keep the service and timer alive until then.
        timer->async_wait([self = shared_from_this(), id, timer, callback = std::move(callback)](std::error_code) {
            if (!self->Take(id)) return;  // cancelled
            try {
                callback();
            } catch (...) {
                TaskScheduler::ReportUnobserved(std::current_exception());
            }
        });
        return id;
    }

    // Returns false for an unknown id, an earlier cancellation or a callback already begun, and
    // does not wait for that callback to end.
    bool Cancel(TimerId id) override {
        std::shared_ptr<asio::steady_timer> timer;
        {
            std::lock_guard lock(mutex_);
            auto it = timers_.find(id);
            if (it == timers_.end()) return false;
            timer = std::move(it->second);
            timers_.erase(it);
        }
        timer->cancel();
        return true;
    }

private:
    // Whoever removes the entry first decides: the firing timer or Cancel.
    bool Take(TimerId id) {
        std::lock_guard lock(mutex_);
        return timers_.erase(id) == 1;
    }

    std::mutex mutex_;
    TimerId lastId_ = 0;
    std::unordered_map<TimerId, std::shared_ptr<asio::steady_timer>> timers_;
};

std::mutex serviceMutex;
// Hold serviceMutex while using the returned reference.
std::shared_ptr<ITimerService>& Installed() {
    static std::shared_ptr<ITimerService> service;
    return service;
}

std::shared_ptr<ITimerService> PoolService() {
    // The pool first, so that it is destroyed after the service and its timers.
    static const std::shared_ptr<ITimerService> service = [] {
        (void)ThreadPool::Executor();
        return std::make_shared<PoolTimerService>();
    }();
    return service;
}

}  // namespace

std::shared_ptr<ITimerService> TimerService::Current() {
    {
        std::lock_guard lock(serviceMutex);
        if (Installed()) return Installed();
    }
    return PoolService();
}

// A null service brings back the pool default.
void TimerService::SetCurrent(std::shared_ptr<ITimerService> service) {
    std::lock_guard lock(serviceMutex);
    Installed() = std::move(service);
}

}  // namespace Dravin::Architecture::Async
