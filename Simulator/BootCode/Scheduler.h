#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

namespace Dravin::Simulator::BootCode {

// Runs the controller's later work: a delayed acknowledgement or reply, its return after a
// restart, and, with threaded delivery, the handling of every frame the host writes.
// Delays are in the controller's time; a scheduler maps them to real or virtual time.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Jobs with the same due time run in the order they were posted.
    virtual void post(std::chrono::milliseconds delay, std::function<void()> job) = 0;

    // The controller's clock, the one delays count on: time since an arbitrary start. The
    // defaults are the steady clock in real time; a scheduler on another clock overrides both.
    virtual std::chrono::nanoseconds deviceTime() const { return std::chrono::steady_clock::now().time_since_epoch(); }
    // Runs `job` once the controller's clock reads `due`, or soon when that has passed.
    virtual void postAt(std::chrono::nanoseconds due, std::function<void()> job) {
        post(std::chrono::ceil<std::chrono::milliseconds>(
                 std::max(due - deviceTime(), std::chrono::nanoseconds::zero())),
             std::move(job));
    }
};

}  // namespace Dravin::Simulator::BootCode
