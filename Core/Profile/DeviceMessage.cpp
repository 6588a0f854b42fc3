/*
 * Builds the messages the queue carries and guards the part of them that changes later. The five
 * factories all go through make, which settles the number and fills the plain fields before the
 * pointer is handed out, so those may be read without a lock as long as nobody writes them
 * afterwards. Status and send time change under one mutex per message: MarkSent sets both,
 * IsTimeout measures from the send time, and MarkUnsent takes a send back.
 */
#include "Core/Profile/DeviceMessage.h"

#include "Core/Profile/CommandType.h"

#include <fmt/format.h>

#include <atomic>

namespace Dravin::Profile {

namespace {

// Shared by all messages of the process; atomic so that builds on different threads get different
// numbers.
std::atomic<std::int32_t> lastInnerId{0};

std::shared_ptr<DeviceMessage> make(std::uint8_t type, std::vector<std::uint8_t> bytes, bool immediate, bool needAck) {
    auto message = std::make_shared<DeviceMessage>();
    // Pre-increment makes the first queued message 1 and leaves the counter alone for immediate
    // ones: build, immediate, build yields 1, 0, 2.
    message->InnerId = immediate ? 0 : ++lastInnerId;
    message->IsImmediate = immediate;
    message->NeedAck = needAck;
    message->MessageID = type;
    message->Data = std::move(bytes);
    return message;
}

std::vector<std::uint8_t> copy(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

std::shared_ptr<DeviceMessage> DeviceMessage::Build(std::uint8_t type, std::span<const std::uint8_t> bytes) {
    return make(type, copy(bytes), false, true);
}

std::shared_ptr<DeviceMessage> DeviceMessage::BuildWithoutAck(std::uint8_t type, std::span<const std::uint8_t> bytes) {
    return make(type, copy(bytes), false, false);
}

std::shared_ptr<DeviceMessage> DeviceMessage::Raw(std::vector<std::uint8_t> bytes) {
    return make(0, std::move(bytes), false, true);
}

std::shared_ptr<DeviceMessage> DeviceMessage::Immediate(std::uint8_t type, std::span<const std::uint8_t> bytes) {
    return make(type, copy(bytes), true, true);
}

std::shared_ptr<DeviceMessage> DeviceMessage::ImmediateWithoutAck(std::uint8_t type,
                                                                  std::span<const std::uint8_t> bytes) {
    return make(type, copy(bytes), true, false);
}

MessageStatus DeviceMessage::MessageStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void DeviceMessage::MessageStatus(Profile::MessageStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

// Compare and write share one lock, so of two threads moving the same message from Sent to Ack
// only one gets true.
bool DeviceMessage::ChangeStatus(Profile::MessageStatus expected, Profile::MessageStatus desired) {
    std::lock_guard lock(mutex_);
    if (status_ != expected) return false;
    status_ = desired;
    return true;
}

std::optional<std::chrono::nanoseconds> DeviceMessage::SentTime() const {
    std::lock_guard lock(mutex_);
    return sentTime_;
}

void DeviceMessage::SentTime(std::chrono::nanoseconds now) {
    std::lock_guard lock(mutex_);
    sentTime_ = now;
}

void DeviceMessage::MarkSent(std::chrono::nanoseconds now) {
    std::lock_guard lock(mutex_);
    status_ = Profile::MessageStatus::Sent;
    sentTime_ = now;
}

void DeviceMessage::MarkUnsent() {
    std::lock_guard lock(mutex_);
    // An answer may already have set Ack; overwriting it with Waiting would make an answered
    // message look unsent.
    if (status_ != Profile::MessageStatus::Sent) return;
    status_ = Profile::MessageStatus::Waiting;
    sentTime_.reset();
}

bool DeviceMessage::IsTimeout(std::chrono::nanoseconds now) const {
    std::lock_guard lock(mutex_);
    // Strictly greater: sent at 5000 ms, it is not timed out at 6000 ms but is one nanosecond
    // later.
    return sentTime_ && now - *sentTime_ > TimeoutMilliseconds;
}

std::string DeviceMessage::ToString() const {
    if (Data.empty()) return fmt::format("[{}] (no bytes)", InnerId);
    const auto command = static_cast<Templates::Spruce::CommandType>(Data[0]);
    return fmt::format("[{}] 0x{:02X}({})", InnerId, Data[0], Templates::Spruce::ToString(command));
}

}  // namespace Dravin::Profile
