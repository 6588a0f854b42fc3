/*
 * Repeats by arming the timer service anew each time it fires, then posting Tick to the
 * dispatcher. Start and Stop raise generation_, and a callback carries the number it was armed
 * with, so one already on its way when the timer is stopped or restarted finds a mismatch and does
 * nothing.
 */
#include "Platform/AppModel/DispatcherTimer.h"

namespace Dravin::Platform::AppModel {

std::shared_ptr<DispatcherTimer> DispatcherTimer::Create(std::shared_ptr<CoreDispatcher> dispatcher) {
    return std::shared_ptr<DispatcherTimer>(new DispatcherTimer(std::move(dispatcher)));
}

DispatcherTimer::~DispatcherTimer() { Stop(); }

std::chrono::milliseconds DispatcherTimer::Interval() const {
    std::lock_guard lock(mutex_);
    return interval_;
}

void DispatcherTimer::Interval(std::chrono::milliseconds interval) {
    std::lock_guard lock(mutex_);
    interval_ = interval;
}

void DispatcherTimer::Start() {
    std::lock_guard lock(mutex_);
    if (pending_) timers_->Cancel(*pending_);
    enabled_ = true;
    ++generation_;
    arm();
}

void DispatcherTimer::Stop() {
    std::lock_guard lock(mutex_);
    if (pending_) timers_->Cancel(*pending_);
    pending_.reset();
    enabled_ = false;
    ++generation_;
}

bool DispatcherTimer::IsEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void DispatcherTimer::arm() {
    // The service in use when the period starts serves the whole period.
    timers_ = Architecture::Async::TimerService::Current();
    pending_ = timers_->Schedule(interval_, [weak = weak_from_this(), generation = generation_] {
        if (auto self = weak.lock()) self->fired(generation);
    });
}

void DispatcherTimer::fired(std::uint64_t generation) {
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || !enabled_) return;
        // Armed before Tick is posted, so a slow handler does not delay the next period.
        arm();
    }
    dispatcher_->Post([weak = weak_from_this(), generation] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            // Checked again because Stop or Start may have run while the post was queued.
            if (generation != self->generation_ || !self->enabled_) return;
        }
        // Raised without the lock, so a handler may call Start or Stop.
        self->Tick.Raise();
    });
}

}  // namespace Dravin::Platform::AppModel
