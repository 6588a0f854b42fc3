#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace Dravin::Architecture::Async {

// One-shot timers. The process uses the pool-backed service; tests install a service
// with virtual time.
class ITimerService {
public:
    using Callback = std::function<void()>;
    using TimerId = std::uint64_t;

    virtual ~ITimerService() = default;

    // Calls `callback` once after `delay`. The real service calls it on a pool thread.
    virtual TimerId Schedule(std::chrono::nanoseconds delay, Callback callback) = 0;

    // Stops a timer that has not fired; true when its callback will now never run.
    virtual bool Cancel(TimerId id) = 0;

    // The service's steady clock, the one its delays count on: time since an arbitrary
    // start that never goes back.
    virtual std::chrono::nanoseconds Now() const { return std::chrono::steady_clock::now().time_since_epoch(); }
};

class TimerService {
public:
    static std::shared_ptr<ITimerService> Current();
    // Replaces the process-wide service; null restores the pool-backed one.
    static void SetCurrent(std::shared_ptr<ITimerService> service);
};

}  // namespace Dravin::Architecture::Async
