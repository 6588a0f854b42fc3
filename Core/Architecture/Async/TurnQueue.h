#pragma once

#include "Core/Architecture/Async/Task.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace Dravin::Architecture::Async {

// Work that runs one at a time, with a short line of callers that wait their turn in the
// order they came; a caller that finds the line full is turned away at once, so a flood
// of callers holds no more than the line's length of waiting work. Safe on any thread.
class TurnQueue {
public:
    explicit TurnQueue(std::size_t maxWaiting) : maxWaiting_(maxWaiting) {}
    TurnQueue(const TurnQueue&) = delete;
    TurnQueue& operator=(const TurnQueue&) = delete;

    // A task that completes when the caller's turn has come (at once when nobody has the
    // turn), or none when `maxWaiting` callers wait already. A caller given a task must
    // call Leave once its turn is over, however it ends.
    std::optional<Task<>> TryEnter();

    // Ends the current turn: the first waiting caller has it next.
    void Leave();

private:
    const std::size_t maxWaiting_;
    std::mutex mutex_;
    bool taken_ = false;
    std::deque<TaskCompletionSource<>> waiting_;
};

}  // namespace Dravin::Architecture::Async
