/*
 * Turns arrival and removal events into kept proxies and DeviceAdded or DeviceRemoved notices. An
 * arrival is filtered, given a proxy, started, stored by instance id, initialised and then
 * published. Removals come from the accessory component or from the command queue; both dispose
 * the proxy and publish through the arrival's gate if one is still registered. The handlers are
 * static and share the proxy and arrival maps by pointer, so work in progress does not depend on
 * the service object itself.
 */
#include "Core/Services/DeviceService.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Devices/Catalogue/Configuration.h"
#include "Core/Devices/DeviceProxy.h"
#include "Core/Devices/ProxyPorts.h"
#include "Core/Profile/CommandQueue.h"
#include "Core/Services/FirmwareUpdateService.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Platform/Accessory/D4XDeviceAddedEvent.h"
#include "Platform/GamingInput/ArcadeStick.h"
#include "Platform/GamingInput/FlightStick.h"
#include "Platform/GamingInput/Gamepad.h"
#include "Platform/GamingInput/RacingWheel.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace Dravin::Services {

using Architecture::Event::EType;
using Architecture::Event::EventBus;
using Architecture::Logger::Log;
using Platform::Accessory::D4XDevice;

namespace {

struct DeviceServiceHardwareId {
    std::uint16_t vendorId;
    std::uint16_t productId;
};

// Hardware ids that the accessory component reports but that are never taken for a controller.
constexpr std::array<DeviceServiceHardwareId, 3> deviceServiceExcluded{{
    {0x24C6, 0xF000},
    {0x045E, 0xC2D1},
    {0x20D6, 0xA01A},
}};

}  // namespace

DeviceService::DeviceService(Devices::IApplicationLink& application) : application_(application) {
    // Subscribed at construction, so queue removals are handled even before Init. The lambda
    // copies the map pointers and not this, because a started removal may still be running when
    // the service is gone.
    queueRemoved_ = Profile::CommandQueue::Instance().OnDeviceRemoved.Add(
        [proxies = deviceProxies_, arrivals = arrivals_](std::uint32_t instanceId) {
            auto removed = Instance_OnDeviceRemoved(proxies, arrivals, instanceId);
            (void)removed;  // nobody waits: a failure goes to the unobserved-failure handler
        });
}

DeviceService::~DeviceService() {
    Profile::CommandQueue::Instance().OnDeviceRemoved.Remove(queueRemoved_);
    // A zero token means Init did not subscribe; the queue subscription needs no such test because
    // the constructor makes it.
    if (added_ != 0) D4XDevice::D4XDeviceAdded().Remove(added_);
    if (removed_ != 0) D4XDevice::D4XDeviceRemoved().Remove(removed_);
}

void DeviceService::Init() {
    // The application is captured by reference, so it must outlive every arrival still in
    // progress; the maps are shared.
    added_ = D4XDevice::D4XDeviceAdded().Add([&application = application_, proxies = deviceProxies_,
                                              arrivals = arrivals_](const std::shared_ptr<D4XDevice>& device) {
        auto added = OnD4XDeviceAdded(application, proxies, arrivals, device);
        (void)added;  // nobody waits: a failure goes to the unobserved-failure handler
    });
    removed_ = D4XDevice::D4XDeviceRemoved().Add(
        [proxies = deviceProxies_, arrivals = arrivals_](const std::shared_ptr<D4XDevice>& device) {
            auto removed = D4XDevice_D4XDeviceRemoved(proxies, arrivals, device);
            (void)removed;  // nobody waits: a failure goes to the unobserved-failure handler
        });
}

bool DeviceService::IsRealController(const D4XDevice& device) {
    for (const auto& excluded : deviceServiceExcluded) {
        // Both ids must match: 0x045E with 0xC2D1 is refused here, while 0x045E with another
        // product goes on to the class checks.
        if (device.HardwareVendorId() == excluded.vendorId && device.HardwareProductId() == excluded.productId) {
            return false;
        }
    }
    using namespace Platform::GamingInput;
    // One recognised input class is enough, and the search stops at the first.
    return Gamepad::FromGameController(device) || RacingWheel::FromGameController(device) ||
           ArcadeStick::FromGameController(device) || FlightStick::FromGameController(device);
}

// Device and maps are taken by value because the coroutine can outlast the event call that passed
// them; references to the caller's pointers could dangle after the first wait.
DeviceService::Task DeviceService::OnD4XDeviceAdded(Devices::IApplicationLink& application, ProxyMapPtr proxies,
                                                    ArrivalsPtr arrivals, std::shared_ptr<D4XDevice> device) {
    const Models::DeviceConfig* config = nullptr;
    const Models::ModeConfig* mode = nullptr;
    const bool isSupported = Devices::Catalogue::Configuration::IsSupportedDevice(*device, config, mode);
    Log::Information(fmt::format("D4XDeviceAdded({0}), isSupported: {1}, HWID: 0x{2:04X}/0x{3:04X}",
                                 device->InstanceId(), isSupported ? "True" : "False", device->HardwareVendorId(),
                                 device->HardwareProductId()));
    // config and mode start null and are dereferenced only past this point, where the lookup has
    // succeeded.
    if (!IsRealController(*device) || !isSupported) {
        Log::Debug("Unsupport device connected, skip");
        co_return;
    }

    const Devices::ProxyPorts ports{application, FirmwareUpdateService::Instance(), Profile::CommandQueue::Instance()};
    auto proxy = config->Proxy(device, *config, *mode, ports);
    // Fails, leaving nothing behind, while an earlier proxy of this id still holds its
    // requests: such an arrival is neither kept nor told.
    proxy->Start();
    // On a duplicate id the earlier proxy stays in the map and the new one, already started, is
    // disposed before the throw.
    if (!proxies->TryAdd(device->InstanceId(), proxy)) {
        proxy->Dispose();
        throw Architecture::Basic::InvalidOperationException(
            fmt::format("D4XDeviceAdded({0}): a proxy of this instance id is already kept", device->InstanceId()));
    }
    const auto instanceId = device->InstanceId();
    const auto gate = proxy->Arrival();
    // The gate is registered before initialisation and publishing, so a removal that comes during
    // either finds it and goes through it.
    arrivals->Put(instanceId, gate);
    nlohmann::ordered_json model;
    try {
        proxy->Initialization();
        // Built before anything is published, so a proxy that cannot describe itself leads to no
        // DeviceAdded.
        model = proxy->GetDeviceModel();
    } catch (...) {
        // The page is not told of this arrival, nor of anything its proxy sent.
        arrivals->Remove(instanceId, gate);
        gate->Close();
        throw;
    }

    std::exception_ptr failure;
    try {
        auto published = EventBus::NotifyAsync(EType::DeviceAdded, model);
        co_await published;
    } catch (...) {
        // The failure is kept for later because C++ forbids co_await inside a catch block, and the
        // gate has to open whether or not publishing succeeded.
        failure = std::current_exception();
    }
    auto opened = gate->Open();
    co_await opened;
    arrivals->Remove(instanceId, gate);
    // Rethrown last, once the gate is open and out of the map, so a failed notice cannot leave
    // later removals at a gate nobody opens.
    if (failure) std::rethrow_exception(failure);
}

DeviceService::Task DeviceService::D4XDevice_D4XDeviceRemoved(ProxyMapPtr proxies, ArrivalsPtr arrivals,
                                                              std::shared_ptr<D4XDevice> device) {
    const std::uint32_t instanceId = device->InstanceId();
    Log::Information(fmt::format("D4XDevice_D4XDeviceRemoved({0}), HWID: 0x{1:04X}/0x{2:04X}", instanceId,
                                 device->HardwareVendorId(), device->HardwareProductId()));
    // Taken out of the map before the queue is told, so the queue's handler finds no proxy for
    // this id and does not dispose it again.
    dispose(*proxies, instanceId);
    // The queue's removal event runs this service's own handler too, which publishes the
    // removal a first time.
    Profile::CommandQueue::Instance().RaiseDeviceRemoved(instanceId);

    auto published = publishRemoval(*arrivals, instanceId);
    co_await published;
}

// Handles removals raised by the queue. It disposes and publishes but does not raise the queue's
// event again, which would call this handler without end.
DeviceService::Task DeviceService::Instance_OnDeviceRemoved(ProxyMapPtr proxies, ArrivalsPtr arrivals,
                                                            std::uint32_t instanceId) {
    Log::Warning(fmt::format("CommandQueue_D4XDeviceRemoved({0})", instanceId));
    dispose(*proxies, instanceId);

    auto published = publishRemoval(*arrivals, instanceId);
    co_await published;
}

// A plain function and not a coroutine: it uses the arrivals reference only before returning the
// task, so the reference need not live until that task ends.
DeviceService::Task DeviceService::publishRemoval(const PendingArrivals& arrivals, std::uint32_t instanceId) {
    // The id is copied into the lambda, so the notice does not rely on this call's frame.
    const auto publish = [instanceId] { return EventBus::NotifyAsync(EType::DeviceRemoved, instanceId); };
    if (const auto gate = arrivals.Find(instanceId)) return gate->Pass(publish);
    return publish();
}

void DeviceService::dispose(DeviceProxyMap& proxies, std::uint32_t instanceId) {
    // Whoever gets the proxy from TryRemove disposes it; a later call for the same id gets null
    // and does nothing.
    if (const auto proxy = proxies.TryRemove(instanceId)) proxy->Dispose();
}

}  // namespace Dravin::Services
