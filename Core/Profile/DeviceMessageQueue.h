#pragma once

#include "Core/Profile/DeviceMessage.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace Dravin::Profile {

// One controller's first-in-first-out queue of messages, safe from any thread.
class DeviceMessageQueue {
public:
    // Appends unless the last message is still Waiting with the same bytes (the type is not
    // compared); false when it was dropped. A twin further up does not count, so a later
    // change that returns to an earlier state is still sent.
    bool EnqueueUnlessLastIsWaitingTwin(std::shared_ptr<DeviceMessage> message);
    // The head, or null when empty.
    std::shared_ptr<DeviceMessage> TryPeek() const;
    // Removes the head if it is `head`; false when the queue has another head or none.
    bool TryDequeue(const std::shared_ptr<DeviceMessage>& head);

    std::size_t Count() const;
    bool IsEmpty() const { return Count() == 0; }

private:
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<DeviceMessage>> messages_;
};

}  // namespace Dravin::Profile
