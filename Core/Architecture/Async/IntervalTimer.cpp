/*
 * Repeats a handler by chaining one-shot schedules: scheduleLocked arms one, and fire runs the
 * handler and arms the next. mutex_ guards the changing state but is released while the handler
 * runs, so the handler may itself call Start or Stop.
 */
#include "Core/Architecture/Async/IntervalTimer.h"

#include "Core/Architecture/Async/TaskScheduler.h"

namespace Dravin::Architecture::Async {

std::shared_ptr<IntervalTimer> IntervalTimer::Create(std::shared_ptr<ITimerService> timers,
                                                     std::chrono::nanoseconds interval, Handler handler) {
    // make_shared cannot reach the private constructor. A shared_ptr must own the timer, or
    // weak_from_this would yield nothing and no firing would run.
    return std::shared_ptr<IntervalTimer>(new IntervalTimer(std::move(timers), interval, std::move(handler)));
}

IntervalTimer::IntervalTimer(std::shared_ptr<ITimerService> timers, std::chrono::nanoseconds interval, Handler handler)
    : timers_(std::move(timers)), interval_(interval), handler_(std::move(handler)) {}

IntervalTimer::~IntervalTimer() {
    std::lock_guard lock(mutex_);
    // No run can be in progress here, since a firing holds a shared_ptr to the timer; at most a
    // schedule is left.
    if (pending_) timers_->Cancel(*pending_);
}

void IntervalTimer::Start() {
    std::lock_guard lock(mutex_);
    if (enabled_) return;
    enabled_ = true;
    // A run in progress schedules the next one when it ends.
    if (!running_) scheduleLocked();
}

void IntervalTimer::Stop() {
    std::unique_lock lock(mutex_);
    enabled_ = false;
    ++generation_;
    if (pending_) {
        timers_->Cancel(*pending_);
        pending_.reset();
    }
    // running_ names the thread inside the handler. A Stop called by the handler would otherwise
    // wait for its own end.
    runEnded_.wait(lock, [this] { return !running_ || *running_ == std::this_thread::get_id(); });
}

bool IntervalTimer::IsEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

// Call with mutex_ held. The callback carries the current generation: armed at 3, it does nothing
// once Stop has made it 4.
void IntervalTimer::scheduleLocked() {
    // Weak: a timer dropped with a schedule pending must not be kept alive by it.
    pending_ = timers_->Schedule(interval_, [weak = weak_from_this(), generation = generation_] {
        if (auto self = weak.lock()) self->fire(generation);
    });
}

void IntervalTimer::fire(std::uint64_t generation) {
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || !enabled_ || running_) return;
        pending_.reset();
        running_ = std::this_thread::get_id();
    }
    try {
        handler_();
    } catch (...) {
        TaskScheduler::ReportUnobserved(std::current_exception());
    }
    std::lock_guard lock(mutex_);
    running_.reset();
    // Read again because the handler may have called Stop.
    if (enabled_) scheduleLocked();
    runEnded_.notify_all();
}

}  // namespace Dravin::Architecture::Async
