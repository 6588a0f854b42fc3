#pragma once

#include "Core/Architecture/Async/TimerService.h"
#include "Simulator/BootCode/Scheduler.h"

#include <memory>

namespace Dravin::Simulator::Controllers {

// Pump mode: the controller's work runs as timers of the process's timer service. Under a
// test's manual clock nothing runs until the test advances it, and then on the test's
// thread, so one advance moves the host's timers and the controllers together.
class TimerScheduler final : public BootCode::Scheduler {
public:
    TimerScheduler() : timers_(Architecture::Async::TimerService::Current()) {}

    void post(std::chrono::milliseconds delay, std::function<void()> job) override {
        timers_->Schedule(delay, std::move(job));
    }
    std::chrono::nanoseconds deviceTime() const override { return timers_->Now(); }
    void postAt(std::chrono::nanoseconds due, std::function<void()> job) override {
        timers_->Schedule(due - timers_->Now(), std::move(job));
    }

private:
    std::shared_ptr<Architecture::Async::ITimerService> timers_;
};

}  // namespace Dravin::Simulator::Controllers
