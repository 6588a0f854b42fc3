#pragma once

#include <cstdint>

namespace Dravin::Profile {

// Where a queued message stands in its controller's queue.
enum class MessageStatus : std::int32_t {
    // Queued, not sent yet.
    Waiting = 0,
    // Sent, the answer outstanding.
    Sent = 1,
    // Answered or needing no answer; removed at the queue's next step.
    Ack = 2,
};

}  // namespace Dravin::Profile
