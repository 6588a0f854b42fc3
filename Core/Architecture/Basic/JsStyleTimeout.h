#pragma once

#include <cstdint>
#include <functional>

namespace Dravin::Architecture::Basic {

// Delayed actions in the manner of a script timer: Set schedules an action and answers
// its id (1, 2, 3, ... within the process), Clear cancels it. Callable from any thread;
// actions run on a pool thread, so what they touch must be thread-safe.
class JsStyleTimeout {
public:
    // Runs `action` once after `milliseconds` unless the id is cleared first. A failure
    // thrown by the action goes to the unobserved-failure handler. Throws
    // ArgumentException for an empty action or a negative delay.
    static std::int32_t Set(std::function<void()> action, std::int32_t milliseconds);

    // Cancels the pending action with that id; an unknown, already run or already
    // cleared id is ignored. True when this call kept the action from running: after
    // it, that action never runs. An action already running is not interrupted.
    static bool Clear(std::int32_t id);
};

}  // namespace Dravin::Architecture::Basic
