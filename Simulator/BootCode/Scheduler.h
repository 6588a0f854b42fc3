#pragma once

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
};

}  // namespace Dravin::Simulator::BootCode
