#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Core/Devices/ArrivalGate.h"
#include "Core/Devices/IApplicationLink.h"
#include "Core/Services/DeviceProxyMap.h"
#include "Core/Services/InstanceIdMap.h"

#include <cstdint>
#include <memory>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Services {

// Controller discovery: turns the accessory component's arrivals of recognised game
// controllers into started device proxies, kept under their instance id, and tells the
// page of each one (EType::DeviceAdded with the device model); when a controller goes,
// or the command queue finds it gone, takes its proxy out, disposes it and tells the page
// (EType::DeviceRemoved with the instance id). The page hears of a controller first: what
// its proxy sends, and its removal, while the arrival is on its way wait for it.
//
// Every handler does its work on the thread that reports, up to the publication, which it
// waits for inside its own task: no handler blocks the accessory's event thread, a queue
// tick or a sender. A handler's failure ends it and goes to the unobserved-failure
// handler.
class DeviceService {
public:
    using Task = Architecture::Async::Task<>;

    // Subscribes to the command queue's removal event, which makes the process's queue.
    // Every proxy it makes reaches the application through `application` (the hub, which
    // owns the service) and the firmware updates through the process's update service,
    // which the first arrival brings to life; both outlive the proxies.
    explicit DeviceService(Devices::IApplicationLink& application);
    // Takes its subscriptions back.
    virtual ~DeviceService();
    DeviceService(const DeviceService&) = delete;
    DeviceService& operator=(const DeviceService&) = delete;

    // Starts discovery: attaches to the accessory component's arrival and removal events,
    // whose arrival event first reports the controllers already connected. Called once per
    // process.
    virtual void Init();

    DeviceProxyMap& DeviceProxies() { return *deviceProxies_; }
    const DeviceProxyMap& DeviceProxies() const { return *deviceProxies_; }

    // False for the three hardware ids that are never taken for a controller; otherwise
    // whether the controller is a gamepad, a racing wheel, an arcade stick or a flight stick.
    static bool IsRealController(const Platform::Accessory::D4XDevice& device);

private:
    using ProxyMapPtr = std::shared_ptr<DeviceProxyMap>;
    // The controllers whose arrival is on its way to the page, with the gate that keeps
    // what the page must hear only after it.
    using PendingArrivals = InstanceIdMap<Devices::ArrivalGate>;
    using ArrivalsPtr = std::shared_ptr<PendingArrivals>;

    // The handlers hold the map and the arrivals, not the service, so one still running
    // when the service goes touches nothing gone.
    static Task OnD4XDeviceAdded(Devices::IApplicationLink& application, ProxyMapPtr proxies, ArrivalsPtr arrivals,
                                 std::shared_ptr<Platform::Accessory::D4XDevice> device);
    static Task D4XDevice_D4XDeviceRemoved(ProxyMapPtr proxies, ArrivalsPtr arrivals,
                                           std::shared_ptr<Platform::Accessory::D4XDevice> device);
    static Task Instance_OnDeviceRemoved(ProxyMapPtr proxies, ArrivalsPtr arrivals, std::uint32_t instanceId);
    // Takes the controller's proxy out, if there is one, and disposes it.
    static void dispose(DeviceProxyMap& proxies, std::uint32_t instanceId);
    // Publishes the removal, after the arrival if that is still on its way to the page.
    static Task publishRemoval(const PendingArrivals& arrivals, std::uint32_t instanceId);

    Devices::IApplicationLink& application_;
    const ProxyMapPtr deviceProxies_ = std::make_shared<DeviceProxyMap>();
    const ArrivalsPtr arrivals_ = std::make_shared<PendingArrivals>();
    Architecture::Event::EventToken queueRemoved_ = 0;
    Architecture::Event::EventToken added_ = 0;
    Architecture::Event::EventToken removed_ = 0;
};

}  // namespace Dravin::Services
