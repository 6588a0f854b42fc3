/*
 * Queues sends while the state is Holding and drains them in order once Open is called. The mutex
 * guards the state and the queue, and is released before a send runs or a waiter is completed, so
 * either may call back into the gate.
 */
#include "Core/Devices/ArrivalGate.h"

#include <exception>

namespace Dravin::Devices {

ArrivalGate::Task ArrivalGate::hold(std::function<Task()> send) {
    std::unique_lock lock(mutex_);
    if (state_ == State::Open) {
        // Opened since the caller looked.
        lock.unlock();
        return send();
    }
    if (state_ == State::Closed) return Task::CompletedTask();
    auto& kept = kept_.emplace_back(Kept{std::move(send), {}});
    return kept.done.GetTask();
}

ArrivalGate::Task ArrivalGate::Open() {
    for (;;) {
        Kept next;
        {
            std::lock_guard lock(mutex_);
            if (state_ != State::Holding) co_return;
            // Sends arriving during the drain still join the queue's end. Testing for empty and
            // opening under one lock means none can be left behind or overtake a kept one.
            if (kept_.empty()) {
                state_ = State::Open;
                open_.store(true, std::memory_order_release);
                co_return;
            }
            next = std::move(kept_.front());
            kept_.pop_front();
        }
        // A kept send's failure goes to whoever waits for it, as it would have unkept.
        try {
            auto sent = next.send();
            co_await sent;
            next.done.SetResult();
        } catch (...) {
            next.done.SetException(std::current_exception());
        }
    }
}

void ArrivalGate::Close() {
    std::deque<Kept> dropped;
    {
        std::lock_guard lock(mutex_);
        // Leaves an open gate open; an Open still draining stops at its next turn.
        if (state_ != State::Holding) return;
        state_ = State::Closed;
        dropped.swap(kept_);
    }
    for (auto& kept : dropped) kept.done.SetResult();
}

}  // namespace Dravin::Devices
