#pragma once

#include "Core/Architecture/Async/TimerService.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace Dravin::Architecture::Async {

// Runs a handler every interval on the timer service (a pool thread, or the advancing
// thread of a manual clock). The timer stands still while its handler runs: runs never
// overlap and the next interval counts from the end of the last run. A failure escaping
// the handler goes to the unobserved-failure handler and the timer goes on.
class IntervalTimer final : public std::enable_shared_from_this<IntervalTimer> {
public:
    using Handler = std::function<void()>;

    // Created stopped.
    static std::shared_ptr<IntervalTimer> Create(std::shared_ptr<ITimerService> timers,
                                                 std::chrono::nanoseconds interval, Handler handler);
    ~IntervalTimer();

    IntervalTimer(const IntervalTimer&) = delete;
    IntervalTimer& operator=(const IntervalTimer&) = delete;

    // The first run comes one interval from now, or one interval after a run in progress.
    void Start();
    // No run starts after this returns. Called from elsewhere than the handler, it also
    // waits for a run in progress to end.
    void Stop();
    bool IsEnabled() const;

private:
    IntervalTimer(std::shared_ptr<ITimerService> timers, std::chrono::nanoseconds interval, Handler handler);

    void scheduleLocked();
    void fire(std::uint64_t generation);

    const std::shared_ptr<ITimerService> timers_;
    const std::chrono::nanoseconds interval_;
    const Handler handler_;

    mutable std::mutex mutex_;
    std::condition_variable runEnded_;
    bool enabled_ = false;
    // Tells a firing of a schedule that Stop has since cancelled from the current one.
    std::uint64_t generation_ = 0;
    std::optional<ITimerService::TimerId> pending_;
    std::optional<std::thread::id> running_;
};

}  // namespace Dravin::Architecture::Async
