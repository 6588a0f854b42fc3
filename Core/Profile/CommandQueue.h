#pragma once

#include "Core/Architecture/Async/IntervalTimer.h"
#include "Core/Architecture/Async/TimerService.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Core/Profile/DeviceMessage.h"
#include "Core/Profile/ICommandQueue.h"
#include "Core/Profile/QueueData.h"
#include "Platform/Accessory/D4XDevice.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace Dravin::Profile {

// The one outbound channel to the controllers: a first-in-first-out queue per controller,
// paced by a 4 ms tick that sends each head, removes it once answered, or sends it again
// after its time-out; immediate messages go out at once, past the queue. Every method may
// be called from any thread. Nothing is sent and no event raised with a lock held.
class CommandQueue final : public ICommandQueue, public std::enable_shared_from_this<CommandQueue> {
public:
    using FocusSource = std::function<bool()>;

    static constexpr std::chrono::milliseconds TickInterval{4};

    // Makes the process's queue on the process's timer service, sending only while
    // `focused` says so; the hub makes it before anything asks for it. Throws
    // std::logic_error once the queue is made.
    static CommandQueue& MakeInstance(FocusSource focused);
    // The process's queue, never destroyed; the first call makes one whose window never
    // has the focus unless MakeInstance made it before.
    static CommandQueue& Instance();

    // A queue of its own whose tick runs on `timers`, sending only while `focused` says
    // so; the tick starts at once.
    static std::shared_ptr<CommandQueue> Create(std::shared_ptr<Architecture::Async::ITimerService> timers,
                                                FocusSource focused);
    ~CommandQueue();

    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // A controller is gone or being restarted: its instance id. Raised on the thread that
    // found out.
    Architecture::Event::TypedEvent<std::uint32_t> OnDeviceRemoved;

    // Queues the message for the device, or sends it at once when immediate. Throws nothing:
    // a device-gone failure drops the device's queue and raises OnDeviceRemoved, any other
    // is logged. A device object that a send found gone is gone for good: its messages are
    // dropped, so that its removal is raised once.
    void Add(const std::shared_ptr<Platform::Accessory::D4XDevice>& device,
             const std::shared_ptr<DeviceMessage>& message) noexcept override;
    void AddRange(const std::shared_ptr<Platform::Accessory::D4XDevice>& device,
                  std::span<const std::shared_ptr<DeviceMessage>> messages) noexcept override;

    // A message from the device, taken as the answer to the head of its queue when it is 60
    // bytes long, starts with neither 0xF4 nor 0x0E, and the head has been sent.
    void ReceiveMessage(const std::shared_ptr<Platform::Accessory::D4XDevice>& device,
                        std::span<const std::uint8_t> data) override;

    // Drops the controller's queue, if any, then raises OnDeviceRemoved.
    void RaiseDeviceRemoved(std::uint32_t instanceId);
    // Drops the controller's queue without the event.
    void RemoveDevice(std::uint32_t instanceId) override;

    // Sends the message on the device now, past everything; failures reach the caller.
    static void Send(const std::shared_ptr<Platform::Accessory::D4XDevice>& device, const DeviceMessage& message);

    // The controller's queue, or null when it has none.
    std::shared_ptr<QueueData> DeviceQueue(std::uint32_t instanceId) const;

    // The accessory component's texts for a controller that is gone.
    static bool IsDeviceNotConnectedError(const std::exception_ptr& failure);

private:
    CommandQueue(std::shared_ptr<Architecture::Async::ITimerService> timers, FocusSource focused);

    // The device's queue, made when it has none; null for a device object found gone.
    std::shared_ptr<QueueData> findOrAdd(const std::shared_ptr<Platform::Accessory::D4XDevice>& device);
    void add(QueueData& queueData, const std::shared_ptr<DeviceMessage>& message);
    void addFailed(std::uint32_t instanceId, const std::shared_ptr<QueueData>& queueData,
                   const std::exception_ptr& failure);
    // A send on `queueData` found the controller gone: keeps its device object as gone and
    // drops the queue when it is still the controller's. False when the removal is known
    // already: the queue was dropped meanwhile (a tick that began before still holds it).
    bool dropGone(std::uint32_t instanceId, const std::shared_ptr<QueueData>& queueData);
    void Timer_Elapsed();
    void ProcessQueue(std::uint32_t instanceId, const std::shared_ptr<QueueData>& queueData);

    const std::shared_ptr<Architecture::Async::ITimerService> timers_;
    const FocusSource focused_;

    mutable std::mutex mutex_;
    std::map<std::uint32_t, std::shared_ptr<QueueData>> deviceQueues_;
    // The device objects sends found gone, while anything still holds them.
    std::vector<std::weak_ptr<Platform::Accessory::D4XDevice>> goneDevices_;

    std::shared_ptr<Architecture::Async::IntervalTimer> timer_;
};

}  // namespace Dravin::Profile
