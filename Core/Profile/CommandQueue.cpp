/*
 * Moves messages to the controllers through a small state cycle driven by the tick. Add puts a
 * message in its controller's queue; ProcessQueue sends a waiting head and marks it sent,
 * ReceiveMessage marks a sent head answered, and a later tick removes it so that the next one can
 * go. The map of queues and the list of gone devices are shared between callers and the tick under
 * mutex_, which is released before any send or event. A send that finds its controller gone ends
 * in dropGone, from Add and from the tick alike.
 */
#include "Core/Profile/CommandQueue.h"

#include "Core/Architecture/Basic/BitConverter.h"
#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/LogHelper.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Dravin::Profile {

using Architecture::Basic::BitConverter;
using Architecture::Logger::Log;
using Architecture::Logger::LogEventLevel;
using Architecture::Logger::LogHelper;
using Platform::Accessory::D4XDevice;

namespace {

// The numbers of ReadKeyStatusAck (244) and ReadRGBStatusAck (14) in CommandType; a packet that
// starts with either leaves the head of the queue as it is.
constexpr std::uint8_t readKeyStatusAck = 0xF4;
constexpr std::uint8_t readRgbStatusAck = 0x0E;

// As the send lines show bytes: the trailing '-' and '0' characters cut, so trailing zero
// bytes vanish (and a last byte 0x10 shows as "1").
std::string trimmedHexText(std::span<const std::uint8_t> bytes) {
    auto text = BitConverter::ToString(bytes);
    const auto end = text.find_last_not_of("-0");
    // "05-A0-00" is cut to "05-A"; a text of nothing but zeros and dashes has no end to keep and
    // becomes empty.
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

void logSend(std::string_view messageTemplate, LogEventLevel level, const DeviceMessage& message) {
    // The level is tested first because the arguments are costly texts, and the tick may come here
    // every few milliseconds.
    if (Log::IsEnabled(level)) Log::Write(level, messageTemplate, message.ToString(), trimmedHexText(message.Data));
}

// The process's queue, once made; kept to the end, since its tick may be running.
std::mutex processQueueMaking;
std::atomic<const std::shared_ptr<CommandQueue>*> processQueue{nullptr};

// With processQueueMaking held.
CommandQueue& makeProcessQueue(CommandQueue::FocusSource focused) {
    const auto* kept = new std::shared_ptr<CommandQueue>(
        CommandQueue::Create(Architecture::Async::TimerService::Current(), std::move(focused)));
    // Published only when the queue is complete: the release pairs with the acquire in Instance(),
    // which reads the pointer without the lock.
    processQueue.store(kept, std::memory_order_release);
    return **kept;
}

}  // namespace

CommandQueue& CommandQueue::MakeInstance(FocusSource focused) {
    std::lock_guard lock(processQueueMaking);
    // An earlier call of Instance() counts as well, since it has then installed the queue that
    // never has the focus.
    if (processQueue.load(std::memory_order_acquire)) {
        throw std::logic_error("The process's command queue is made already");
    }
    return makeProcessQueue(std::move(focused));
}

CommandQueue& CommandQueue::Instance() {
    if (const auto* queue = processQueue.load(std::memory_order_acquire)) return **queue;
    std::lock_guard lock(processQueueMaking);
    // Looked up again under the lock, because another thread may have made the queue between the
    // first look and the lock.
    if (const auto* queue = processQueue.load(std::memory_order_acquire)) return **queue;
    // With this source queued messages stay where they are, while immediate ones still go out, as
    // they do not ask for the focus.
    return makeProcessQueue([] { return false; });
}

std::shared_ptr<CommandQueue> CommandQueue::Create(std::shared_ptr<Architecture::Async::ITimerService> timers,
                                                   FocusSource focused) {
    auto queue = std::shared_ptr<CommandQueue>(new CommandQueue(timers, std::move(focused)));
    // Made after the constructor, since the tick needs a weak pointer to an object already owned
    // by a shared one. A strong pointer would form a cycle, with queue and timer keeping each
    // other alive.
    queue->timer_ =
        Architecture::Async::IntervalTimer::Create(std::move(timers), TickInterval, [weak = std::weak_ptr(queue)] {
            if (auto self = weak.lock()) self->Timer_Elapsed();
        });
    queue->timer_->Start();
    return queue;
}

CommandQueue::CommandQueue(std::shared_ptr<Architecture::Async::ITimerService> timers, FocusSource focused)
    : timers_(std::move(timers)), focused_(std::move(focused)) {}

CommandQueue::~CommandQueue() {
    // The timer is null when its creation threw in Create.
    if (timer_) timer_->Stop();
}

std::shared_ptr<QueueData> CommandQueue::findOrAdd(const std::shared_ptr<D4XDevice>& device) {
    std::lock_guard lock(mutex_);
    // Compares objects, not instance ids, so a controller that came back as a new object under its
    // old id is accepted.
    if (std::ranges::any_of(goneDevices_, [&](const auto& gone) { return gone.lock() == device; })) return nullptr;
    // When two callers race, the first entry stays.
    auto [entry, added] = deviceQueues_.try_emplace(device->InstanceId());
    if (added) entry->second = std::make_shared<QueueData>(device);
    return entry->second;
}

void CommandQueue::Add(const std::shared_ptr<D4XDevice>& device,
                       const std::shared_ptr<DeviceMessage>& message) noexcept {
    // Declared outside the try so that the handler can tell a failed lookup (null) from a failed
    // send on a known queue.
    std::shared_ptr<QueueData> queueData;
    try {
        queueData = findOrAdd(device);
        if (queueData) add(*queueData, message);
    } catch (...) {
        addFailed(device->InstanceId(), queueData, std::current_exception());
    }
}

void CommandQueue::add(QueueData& queueData, const std::shared_ptr<DeviceMessage>& message) {
    if (message->IsImmediate) {
        queueData.Device->SendMessage(message->Data, message->MessageID);
        return;
    }
    if (!queueData.DeviceMessageQueue.EnqueueUnlessLastIsWaitingTwin(message)) {
        if (Log::IsEnabled(LogEventLevel::Verbose)) Log::Verbose("Same Msg: " + BitConverter::ToString(message->Data));
    }
}

void CommandQueue::addFailed(std::uint32_t instanceId, const std::shared_ptr<QueueData>& queueData,
                             const std::exception_ptr& failure) {
    try {
        if (!IsDeviceNotConnectedError(failure)) {
            LogHelper::Error(failure);
            return;
        }
        Log::Error("The device is not connected: {0}", Architecture::Logger::ExceptionText::Message(failure));
        // dropGone has released the lock by the time the event is raised, so a handler may call
        // back into the queue.
        if (queueData && dropGone(instanceId, queueData)) OnDeviceRemoved.Raise(instanceId);
    } catch (...) {
        // A removal handler failed; Add throws nothing.
        LogHelper::Error(std::current_exception());
    }
}

void CommandQueue::AddRange(const std::shared_ptr<D4XDevice>& device,
                            std::span<const std::shared_ptr<DeviceMessage>> messages) noexcept {
    // Each message is looked up and handled on its own: one failure does not stop the rest, and
    // messages from other threads may come in between.
    for (const auto& message : messages) Add(device, message);
}

void CommandQueue::ReceiveMessage(const std::shared_ptr<D4XDevice>& device, std::span<const std::uint8_t> data) {
    if (data.size() != D4XDevice::MessageLength || data[0] == readKeyStatusAck || data[0] == readRgbStatusAck) return;
    const auto queueData = DeviceQueue(device->InstanceId());
    if (!queueData) return;
    // Only a sent head is answered: a stray packet must not retire a message never sent.
    if (const auto head = queueData->DeviceMessageQueue.TryPeek()) {
        // Only the status changes here; the tick takes the message off the queue.
        head->ChangeStatus(MessageStatus::Sent, MessageStatus::Ack);
    }
}

void CommandQueue::RaiseDeviceRemoved(std::uint32_t instanceId) {
    // Unlike dropGone this does not record the device object as gone, so a later Add with the same
    // object starts a new queue.
    RemoveDevice(instanceId);
    OnDeviceRemoved.Raise(instanceId);
}

void CommandQueue::RemoveDevice(std::uint32_t instanceId) {
    std::lock_guard lock(mutex_);
    deviceQueues_.erase(instanceId);
}

bool CommandQueue::dropGone(std::uint32_t instanceId, const std::shared_ptr<QueueData>& queueData) {
    std::lock_guard lock(mutex_);
    // A handle found invalid never works again; a controller that comes back is a new object.
    std::erase_if(goneDevices_, [&](const auto& gone) { return gone.expired() || gone.lock() == queueData->Device; });
    goneDevices_.push_back(queueData->Device);
    const auto entry = deviceQueues_.find(instanceId);
    // The id may by now belong to another queue, made for a controller that came back; that one
    // must stay, and its removal must not be reported.
    if (entry == deviceQueues_.end() || entry->second != queueData) return false;
    deviceQueues_.erase(entry);
    return true;
}

void CommandQueue::Send(const std::shared_ptr<D4XDevice>& device, const DeviceMessage& message) {
    device->SendMessage(message.Data, message.MessageID);
}

std::shared_ptr<QueueData> CommandQueue::DeviceQueue(std::uint32_t instanceId) const {
    std::lock_guard lock(mutex_);
    const auto entry = deviceQueues_.find(instanceId);
    // The caller shares ownership, so the queue outlives its removal from the map by another
    // thread.
    return entry == deviceQueues_.end() ? nullptr : entry->second;
}

bool CommandQueue::IsDeviceNotConnectedError(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& exception) {
        const std::string_view text = exception.what();
        // The text is the only thing tested, and the search is case-sensitive: "0x8007048f" would
        // not match.
        return text.find("0x80070006") != std::string_view::npos || text.find("0x8007048F") != std::string_view::npos;
    } catch (...) {
        return false;
    }
}

void CommandQueue::Timer_Elapsed() {
    // The interval timer stands still while this runs, so ticks never overlap.
    try {
        // Without the focus the whole cycle rests: no sends, no resends and no removal of answered
        // heads.
        if (!focused_()) return;
        std::vector<std::pair<std::uint32_t, std::shared_ptr<QueueData>>> queues;
        {
            std::lock_guard lock(mutex_);
            // Copied so that the lock is free during the sends; a queue dropped meanwhile is still
            // processed once from this copy.
            queues.assign(deviceQueues_.begin(), deviceQueues_.end());
        }
        for (const auto& [instanceId, queueData] : queues) ProcessQueue(instanceId, queueData);
    } catch (...) {
        LogHelper::Error(std::current_exception());
    }
}

// Takes one step per tick. A message that needs no answer is sent on one tick and removed on the
// next, so at 4 ms a tick the following message goes out about 8 ms after it.
void CommandQueue::ProcessQueue(std::uint32_t instanceId, const std::shared_ptr<QueueData>& queueData) {
    const auto head = queueData->DeviceMessageQueue.TryPeek();
    if (!head) return;
    bool firstSend = false;
    try {
        switch (head->MessageStatus()) {
        case MessageStatus::Waiting:
            // Marked before the send, so an answer that comes during the send counts.
            firstSend = true;
            head->MarkSent(timers_->Now());
            queueData->Device->SendMessage(head->Data, head->MessageID);
            queueData->SendFailures.Succeeded();
            if (!head->NeedAck) head->MessageStatus(MessageStatus::Ack);
            logSend("Sent: {0}, {1}", LogEventLevel::Verbose, *head);
            break;
        case MessageStatus::Ack:
            if (queueData->DeviceMessageQueue.TryDequeue(head) && Log::IsEnabled(LogEventLevel::Verbose)) {
                Log::Verbose("Dequeue: {0}", head->ToString());
            }
            break;
        case MessageStatus::Sent:
            if (!head->IsTimeout(timers_->Now())) break;
            queueData->Device->SendMessage(head->Data, head->MessageID);
            queueData->SendFailures.Succeeded();
            // Set only after the send succeeded, so a resend that throws keeps its old time and is
            // due again on the next tick.
            head->SentTime(timers_->Now());
            logSend("Resend: {0}, {1}", LogEventLevel::Warning, *head);
            break;
        }
    } catch (...) {
        const auto failure = std::current_exception();
        if (IsDeviceNotConnectedError(failure)) {
            if (dropGone(instanceId, queueData)) OnDeviceRemoved.Raise(instanceId);
            return;
        }
        // Only a failed first send takes the mark back; a failed resend stays sent, since an
        // answer to the earlier send may still come.
        if (firstSend) head->MarkUnsent();
        queueData->SendFailures.Failed(failure, timers_->Now());
    }
}

}  // namespace Dravin::Profile
