/*
 * Keeps messages in order behind one mutex. A caller can peek at the head, work on it without the
 * queue's lock, then pass the same pointer to TryDequeue, which compares identity and not bytes.
 */
#include "Core/Profile/DeviceMessageQueue.h"

#include <algorithm>

namespace Dravin::Profile {

bool DeviceMessageQueue::EnqueueUnlessLastIsWaitingTwin(std::shared_ptr<DeviceMessage> message) {
    std::lock_guard lock(mutex_);
    if (!messages_.empty()) {
        const auto& last = *messages_.back();
        // A Waiting twin has yet to carry these bytes out; a Sent one does not count. After A and
        // B, a second B is dropped but another A is kept. The message's lock is taken inside the
        // queue's, so keep that order.
        if (last.MessageStatus() == MessageStatus::Waiting && std::ranges::equal(last.Data, message->Data)) {
            return false;
        }
    }
    messages_.push_back(std::move(message));
    return true;
}

std::shared_ptr<DeviceMessage> DeviceMessageQueue::TryPeek() const {
    std::lock_guard lock(mutex_);
    return messages_.empty() ? nullptr : messages_.front();
}

bool DeviceMessageQueue::TryDequeue(const std::shared_ptr<DeviceMessage>& head) {
    std::lock_guard lock(mutex_);
    if (messages_.empty() || messages_.front() != head) return false;
    messages_.pop_front();
    return true;
}

std::size_t DeviceMessageQueue::Count() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

}  // namespace Dravin::Profile
