#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/Object.h"
#include "Core/Devices/ArrivalGate.h"
#include "Core/Devices/DeviceState.h"
#include "Core/Devices/ProxyPorts.h"
#include "Core/Devices/TestingInfo.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}
namespace Dravin::Architecture::Async {
class IntervalTimer;
class ITimerService;
}  // namespace Dravin::Architecture::Async
namespace Dravin::Profile::Models {
class IProfileModel;
}
namespace Dravin::Models {
class KeyStateArgs;
}
namespace Dravin::Devices {

// One connected controller, from its arrival to its removal. Each controller model's
// proxy derives from it and does the page's requests on the wire; the base keeps the
// controller's state, registers the page's requests for it, runs the heartbeat, and
// builds the device model and the log dump.
//
// Built first, then started (Start): a proxy that cannot start leaves nothing behind.
// Held by shared_ptr; handlers and timers hold it weakly.
class DeviceProxy : public std::enable_shared_from_this<DeviceProxy> {
public:
    using Task = Architecture::Async::Task<>;
    using Object = Architecture::Event::Object;
    using ProfileList = std::vector<std::shared_ptr<const Profile::Models::IProfileModel>>;

    static constexpr std::chrono::milliseconds HeartbeatInterval{300};

    // `config` and `mode` are catalogue entries, which live as long as the process; the
    // ports outlive the proxy.
    DeviceProxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
                const Models::ModeConfig& mode, const ProxyPorts& ports);
    virtual ~DeviceProxy();
    DeviceProxy(const DeviceProxy&) = delete;
    DeviceProxy& operator=(const DeviceProxy&) = delete;

    // Moves a firmware update in progress over to this controller, registers the page's
    // requests for this device (all of them or, failing, none) and then starts the
    // heartbeat. Throws, leaving no registration and no timer, when another proxy of the
    // same instance id still holds its requests.
    void Start();

    // The model's operations. Those without result may start work and return before it
    // ends; nobody waits for it.
    virtual void Initialization() = 0;
    virtual void LoadAllProfiles() = 0;
    virtual void SwitchProfile(Object payload) = 0;
    virtual void SaveProfile(Object payload) = 0;
    virtual void Vibrate(Object payload) = 0;
    virtual void Identify() = 0;
    virtual void Calibrate(Object payload) = 0;
    virtual void setLightStatus(Object payload);
    virtual void BackToLastProfile();
    virtual void RequestToUpdate() = 0;
    virtual void RequestSelectFileToUpdate() = 0;
    // Stops the heartbeat (no tick runs after it returns) and takes back the requests. An
    // override ends by calling the base.
    virtual void Dispose();
    // One heartbeat; the base completes at once.
    virtual Task Heartbeat();

    const std::shared_ptr<Platform::Accessory::D4XDevice>& Device() const { return device_; }
    const Models::DeviceConfig& Config() const { return config_; }
    const Models::ModeConfig& ModeConfig() const { return mode_; }
    // The device's instance id in decimal: the key of its requests.
    const std::string& DeviceId() const { return deviceId_; }
    std::uint32_t InstanceId() const;

    // A copy, taken under the proxy's lock.
    Devices::DeviceState GetDeviceState() const;
    // Changes the state under the proxy's lock; `change` must not call back into the proxy.
    void UpdateDeviceState(const std::function<void(Devices::DeviceState&)>& change);

    // The app-side profiles read from the controller: a copy, and a whole replacement.
    ProfileList Profiles() const;
    void SetProfiles(ProfileList profiles);

    // The current record; replaced whole by setTestingInfo, never changed in place.
    std::shared_ptr<const Devices::TestingInfo> GetTestingInfo() const { return testingInfo_.load(); }

    // The first mode of the model with the device's vendor and product id, or null.
    const Models::ModeConfig* GetCurrentModeConfig() const;
    // What the page receives when the controller arrives ("setDevice").
    nlohmann::ordered_json GetDeviceModel() const;
    // Writes the device and its profiles into the log as one Information entry.
    // Virtual for the doubles of the log upload's tests only.
    virtual Task GenerateLog() const;
    // Replaces the testing record by the payload's; an empty payload keeps the current one.
    // Throws, changing nothing, when the payload does not read as the record.
    void setTestingInfo(const Object& payload);

    // The request names registered, in registration order.
    std::vector<std::string> RegisteredEvents() const;

    // Keeps what the proxy tells the page until the page has the controller; the device
    // service opens it once the arrival is published. Shared: it outlives the proxy's
    // removal, which goes through it too.
    const std::shared_ptr<ArrivalGate>& Arrival() const { return arrival_; }

    // The application as the proxy reaches it: its window and page, the firmware updates,
    // and the command queue to the controller.
    IApplicationLink& Application() const { return ports_.Application; }
    IFirmwareUpdater& Firmware() const { return ports_.Firmware; }
    Profile::ICommandQueue& Queue() const { return ports_.Queue; }

protected:
    // What the proxy tells the page about the controller, each through the arrival gate:
    // the page's dispatch function, its message function, the loaded profiles and the
    // live input.
    Task DispatchToPage(std::string action, Object payload) const;
    Task SendToPage(std::string action, Object payload) const;
    Task AnnounceProfilesLoaded(Object payload) const;
    void RaiseKeyChanged(const Models::KeyStateArgs& args) const;

    // The package `mode`'s callback hands out for this controller now, as the page takes it
    // ("dfuPackageInfo"), or null.
    nlohmann::ordered_json FirmwarePackageJson(const Models::ModeConfig& mode) const;

    // Once Dispose has begun.
    bool IsDisposed() const { return disposed_; }

    // Runs `change` under the proxy's lock, which also guards a model's own fields that
    // change together with the state or the profiles. `change` must not wait or call back
    // into the proxy.
    void WithStateLock(const std::function<void(Devices::DeviceState&, ProfileList&)>& change);
    // Runs `look` under the proxy's lock, to read a model's own fields.
    void WithStateLock(const std::function<void()>& look) const;

private:
    void registerRequests();
    void HeartBeatTimer_Elapsed();
    // One heartbeat with its failure logged.
    Task heartbeatOnce();
    void restartHeartbeat();
    void FirmwareUpdateService_OnProgressChange(const Object& payload) const;
    std::string regEvent(std::string name);
    void unregisterAll();

    const std::shared_ptr<Platform::Accessory::D4XDevice> device_;
    const ProxyPorts ports_;
    const Models::DeviceConfig& config_;
    const Models::ModeConfig& mode_;
    const std::string deviceId_;
    const std::shared_ptr<ArrivalGate> arrival_ = std::make_shared<ArrivalGate>();

    mutable std::mutex mutex_;
    Devices::DeviceState deviceState_;
    ProfileList profiles_;
    std::vector<std::string> registeredEvents_;

    std::atomic<std::shared_ptr<const Devices::TestingInfo>> testingInfo_;
    std::shared_ptr<Architecture::Async::IntervalTimer> heartBeatTimer_;
    std::atomic<bool> disposed_{false};
};

}  // namespace Dravin::Devices
