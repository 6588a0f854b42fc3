#pragma once

#include "Core/Profile/MessageStatus.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Dravin::Profile {

// One message for a controller, as the command queue carries it. The queue's tick and the
// threads that hand in answers both change its status and send time, so those two are
// guarded; the rest is fixed once the message is made.
class DeviceMessage {
public:
    // How long a sent message waits for its answer before it is sent again.
    static constexpr std::chrono::milliseconds TimeoutMilliseconds{1000};

    // A queued message that the controller answers; numbered.
    static std::shared_ptr<DeviceMessage> Build(std::uint8_t type, std::span<const std::uint8_t> bytes);
    // A queued message without answer; numbered.
    static std::shared_ptr<DeviceMessage> BuildWithoutAck(std::uint8_t type, std::span<const std::uint8_t> bytes);
    // A queued message of type 0 that keeps the caller's bytes; numbered.
    static std::shared_ptr<DeviceMessage> Raw(std::vector<std::uint8_t> bytes);
    // Sent at once, past the queue; not numbered.
    static std::shared_ptr<DeviceMessage> Immediate(std::uint8_t type, std::span<const std::uint8_t> bytes);
    static std::shared_ptr<DeviceMessage> ImmediateWithoutAck(std::uint8_t type, std::span<const std::uint8_t> bytes);

    // The sequence number for the log; 0 for a message that is not numbered.
    std::int32_t InnerId = 0;
    bool IsImmediate = false;
    bool NeedAck = true;
    // The accessory component's message type: 15 for configuration traffic, 9 for rumble.
    std::uint8_t MessageID = 0;
    std::vector<std::uint8_t> Data;

    Profile::MessageStatus MessageStatus() const;
    void MessageStatus(Profile::MessageStatus status);
    // Changes the status only from `expected`; true when it did.
    bool ChangeStatus(Profile::MessageStatus expected, Profile::MessageStatus desired);

    // On the timer service's steady clock; absent until the message is sent.
    std::optional<std::chrono::nanoseconds> SentTime() const;
    void SentTime(std::chrono::nanoseconds now);
    // Status Sent, sent at `now`.
    void MarkSent(std::chrono::nanoseconds now);
    // Back to Waiting and never sent, unless the status has moved on from Sent meanwhile.
    void MarkUnsent();

    // More than TimeoutMilliseconds since SentTime at `now`; false while never sent.
    bool IsTimeout(std::chrono::nanoseconds now) const;

    // "[InnerId] 0xXX(command)": the first byte in hexadecimal and as a command name, or
    // its number when it names no command.
    std::string ToString() const;

private:
    mutable std::mutex mutex_;
    Profile::MessageStatus status_ = Profile::MessageStatus::Waiting;
    std::optional<std::chrono::nanoseconds> sentTime_;
};

}  // namespace Dravin::Profile
