#pragma once

#include "Core/Architecture/Async/Task.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

namespace Dravin::Devices {

// What goes to the page about one controller while the page has not been told of its
// arrival yet: kept, then let through in the order it was sent once the page has the
// controller. A page must never hear of a controller (its properties, its profiles, its
// removal) before the controller itself.
//
// A send is a plain callable that returns the task of a call (or nothing); it must not be
// a coroutine lambda, whose captures would die with the temporary while it still runs.
class ArrivalGate {
public:
    using Task = Architecture::Async::Task<>;

    // Runs `send` at once when the gate is open. Otherwise keeps it; a send with a task
    // then gets one that completes when the kept send has run, and one that never runs
    // (the arrival failed) completes without it.
    template <typename Send>
    auto Pass(Send send) {
        if constexpr (std::is_void_v<std::invoke_result_t<Send&>>) {
            if (open_.load(std::memory_order_acquire)) {
                send();
                return;
            }
            (void)hold([send = std::move(send)]() mutable {
                send();
                return Task::CompletedTask();
            });
        } else {
            if (open_.load(std::memory_order_acquire)) return Task(send());
            return hold(std::function<Task()>(std::move(send)));
        }
    }

    bool IsOpen() const { return open_.load(std::memory_order_acquire); }

    // The page has the controller: runs what was kept, in order (each after the one
    // before has completed), then lets everything through at once. Called once.
    Task Open();

    // The page will not be told of the controller: what was kept and what comes later is
    // dropped.
    void Close();

private:
    struct Kept {
        std::function<Task()> send;
        Architecture::Async::TaskCompletionSource<> done;
    };

    enum class State { Holding, Open, Closed };

    Task hold(std::function<Task()> send);

    std::mutex mutex_;
    std::atomic<bool> open_{false};
    State state_ = State::Holding;
    std::deque<Kept> kept_;
};

}  // namespace Dravin::Devices
