#include "Core/Architecture/Basic/JsStyleTimeout.h"

#include "Core/Architecture/Async/TaskScheduler.h"
#include "Core/Architecture/Async/TimerService.h"
#include "Core/Architecture/Basic/Exceptions.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace Dravin::Architecture::Basic {

namespace {

using Async::ITimerService;

struct Pending {
    std::shared_ptr<ITimerService> service;
    std::optional<ITimerService::TimerId> timer;  // empty until Schedule has answered
};

// Removing an id from `pending` is the one decision point: the firing timer runs the
// action only when its own removal found the entry, Clear cancels only when its removal
// did. Whoever removes first wins, so a cleared action never runs.
struct Table {
    std::mutex mutex;
    std::unordered_map<std::int32_t, Pending> pending;
    std::atomic<std::int32_t> lastId{0};

    bool Take(std::int32_t id) {
        std::lock_guard lock(mutex);
        return pending.erase(id) == 1;
    }
};

Table& table() {
    // Never destroyed: pool threads may still fire timers while the process exits.
    static Table* const instance = new Table();
    return *instance;
}

void fire(std::int32_t id, const std::function<void()>& action) {
    if (!table().Take(id)) return;
    try {
        action();
    } catch (...) {
        Async::TaskScheduler::ReportUnobserved(std::current_exception());
    }
}

}  // namespace

std::int32_t JsStyleTimeout::Set(std::function<void()> action, std::int32_t milliseconds) {
    if (!action) throw ArgumentException("JsStyleTimeout.Set needs an action to run", "action");
    if (milliseconds < 0) {
        throw ArgumentException(
            "JsStyleTimeout.Set needs a delay of 0 ms or more, got " + std::to_string(milliseconds) + " ms",
            "milliseconds");
    }

    Table& state = table();
    const std::int32_t id = state.lastId.fetch_add(1) + 1;
    auto service = Async::TimerService::Current();
    {
        // In the table before the timer exists, so that even a zero delay finds it.
        std::lock_guard lock(state.mutex);
        state.pending.emplace(id, Pending{service, std::nullopt});
    }

    ITimerService::TimerId timer = 0;
    try {
        timer = service->Schedule(std::chrono::milliseconds(milliseconds),
                                  [id, action = std::move(action)] { fire(id, action); });
    } catch (...) {
        state.Take(id);
        throw;
    }

    bool stillPending = false;
    {
        std::lock_guard lock(state.mutex);
        if (auto it = state.pending.find(id); it != state.pending.end()) {
            it->second.timer = timer;
            stillPending = true;
        }
    }
    // Cleared (or, at a zero delay, already run) before the timer id was known: make sure
    // the timer is released. Its callback would find nothing to run anyway.
    if (!stillPending) service->Cancel(timer);
    return id;
}

bool JsStyleTimeout::Clear(std::int32_t id) {
    Pending entry;
    {
        Table& state = table();
        std::lock_guard lock(state.mutex);
        auto it = state.pending.find(id);
        if (it == state.pending.end()) return false;
        entry = std::move(it->second);
        state.pending.erase(it);
    }
    if (entry.timer) entry.service->Cancel(*entry.timer);
    return true;
}

}  // namespace Dravin::Architecture::Basic
