/*
 * Runs the part of a connected controller's life that its model does not define. Start subscribes
 * the page's requests on the event bus under the device's instance id, forwards them to the
 * proxy's methods and begins a repeating heartbeat; Dispose stops the timer and takes the
 * subscriptions back. The proxy must already be held by a shared_ptr when Start runs, because
 * handlers and timer get weak pointers to it. One mutex guards the state, profiles, registered
 * names and timer, and it is not held during calls to the bus. Messages to the page pass through
 * the arrival gate.
 */
#include "Core/Devices/DeviceProxy.h"

#include "Core/Architecture/Async/IntervalTimer.h"
#include "Core/Architecture/Async/TimerService.h"
#include "Core/Architecture/Basic/Cryptography.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Basic/JsonPayload.h"
#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/LogHelper.h"
#include "Core/Architecture/Logger/PageLog.h"
#include "Core/Architecture/Logger/UntrustedText.h"
#include "Core/Devices/DispatchService.h"
#include "Core/Models/ConnectionType.h"
#include "Core/Models/ImageType.h"
#include "Core/Models/KeyStateArgs.h"
#include "Core/Profile/Models/IProfileModel.h"
#include "Platform/Accessory/D4XDevice.h"

#include <fmt/format.h>

#include <array>
#include <exception>
#include <string_view>
#include <tuple>
#include <utility>

namespace Dravin::Devices {

using Architecture::Basic::Cryptography;
using Architecture::Basic::JsonMapper;
using Architecture::Basic::JsonPayload;
using Architecture::Event::EventBus;
using Architecture::Logger::Log;
using Architecture::Logger::LogHelper;
using Architecture::Logger::PageLog;
using Architecture::Logger::UntrustedText;

namespace {

// What the progress line reads of the firmware-update service's progress record.
struct DeviceProxyProgressLine {
    std::int32_t ret = 0;
    std::int32_t progress = 0;
    std::string msg;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("ret", &DeviceProxyProgressLine::ret),
                          JsonField("progress", &DeviceProxyProgressLine::progress),
                          JsonField("msg", &DeviceProxyProgressLine::msg)};
    }
};

// Returns a reference to a string inside one of the arguments, so neither may be a temporary. The
// mode's own name goes before the model's.
const std::string& deviceProxyShownName(const Models::DeviceConfig& config, const Models::ModeConfig& mode) {
    return mode.DeviceName.empty() ? config.DeviceName : mode.DeviceName;
}

}  // namespace

// Members are initialised in declaration order, so device_ is already set when deviceId_ reads it;
// the `device` parameter is empty by then. Requests are not registered here because weak_from_this
// yields nothing until a shared_ptr owns the proxy.
DeviceProxy::DeviceProxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
                         const Models::ModeConfig& mode, const ProxyPorts& ports)
    : device_(std::move(device)),
      ports_(ports),
      config_(config),
      mode_(mode),
      deviceId_(std::to_string(device_->InstanceId())),
      testingInfo_(std::make_shared<const Devices::TestingInfo>()) {}

// A proxy dropped without Dispose must not keep its instance id's requests taken.
DeviceProxy::~DeviceProxy() { unregisterAll(); }

void DeviceProxy::Start() {
    // Registration comes before the timer is made, so a registration that throws leaves no
    // heartbeat to undo.
    Firmware().RefreshDevice(device_);
    registerRequests();
    // The callback holds the proxy weakly: the proxy owns the timer, and a shared pointer back
    // would keep both alive for good.
    auto timer = Architecture::Async::IntervalTimer::Create(Architecture::Async::TimerService::Current(),
                                                            HeartbeatInterval, [weak = weak_from_this()] {
                                                                if (auto self = weak.lock())
                                                                    self->HeartBeatTimer_Elapsed();
                                                            });
    // Dispose sets its flag under this same mutex. It either came first, and the timer is not
    // started, or comes later and finds the timer to stop.
    std::lock_guard lock(mutex_);
    if (disposed_) return;
    heartBeatTimer_ = timer;
    heartBeatTimer_->Start();
}

// The lambdas capture nothing and so become plain function pointers, which lets one static table
// serve every proxy. The calls go through the DeviceProxy reference, so virtual operations reach
// the model's override.
void DeviceProxy::registerRequests() {
    using Operation = void (*)(DeviceProxy&, const Object&);
    // The page's requests in the order they are registered.
    static const std::array<std::pair<std::string_view, Operation>, 11> requests{{
        {"updateProgressChanged",
         [](DeviceProxy& proxy, const Object& payload) { proxy.FirmwareUpdateService_OnProgressChange(payload); }},
        {"switchProfile", [](DeviceProxy& proxy, const Object& payload) { proxy.SwitchProfile(payload); }},
        {"saveProfile", [](DeviceProxy& proxy, const Object& payload) { proxy.SaveProfile(payload); }},
        {"vibration", [](DeviceProxy& proxy, const Object& payload) { proxy.Vibrate(payload); }},
        {"reqBackToLastProfile", [](DeviceProxy& proxy, const Object&) { proxy.BackToLastProfile(); }},
        {"requestToUpdate", [](DeviceProxy& proxy, const Object&) { proxy.RequestToUpdate(); }},
        {"requestSelectFileToUpdate", [](DeviceProxy& proxy, const Object&) { proxy.RequestSelectFileToUpdate(); }},
        {"identify", [](DeviceProxy& proxy, const Object&) { proxy.Identify(); }},
        {"calibrate", [](DeviceProxy& proxy, const Object& payload) { proxy.Calibrate(payload); }},
        {"setTestingInfo", [](DeviceProxy& proxy, const Object& payload) { proxy.setTestingInfo(payload); }},
        {"setLightStatus", [](DeviceProxy& proxy, const Object& payload) { proxy.setLightStatus(payload); }},
    }};

    try {
        for (const auto& [name, operation] : requests) {
            const std::string requestName(name);
            // The subscription is keyed by request name and device id, which lets several
            // controllers take the same request side by side. The handler has its own copy of the
            // id, to name the device when the proxy is already gone.
            EventBus::Subscribe<Object>(
                requestName,
                [weak = weak_from_this(), operation = operation, requestName,
                 id = deviceId_](const Object& payload) -> Task {
                    // Failures go back to the bus as a failed task instead of an exception. A
                    // completed task means only that the operation returned, not that work it
                    // started has ended.
                    try {
                        auto self = weak.lock();
                        if (!self) {
                            throw Architecture::Basic::InvalidOperationException("The device " + id + " is gone: no " +
                                                                                 requestName);
                        }
                        operation(*self, payload);
                        return Task::CompletedTask();
                    } catch (...) {
                        return Task::FromException(std::current_exception());
                    }
                },
                deviceId_);
            // Recorded once the bus took it, so that undoing never takes another proxy's handler.
            regEvent(requestName);
        }
    } catch (...) {
        // Only recorded names are undone: if "vibration" fails, the three requests before it are
        // taken back.
        unregisterAll();
        throw;
    }
}

void DeviceProxy::HeartBeatTimer_Elapsed() {
    // Without focus the tick is skipped but the timer runs on, so beats resume with the next tick
    // after the focus returns.
    if (disposed_ || !Application().AppFocused()) return;
    auto beat = heartbeatOnce();
    // A beat that ends at once, such as the base's empty one, leaves the timer running
    // undisturbed.
    if (beat.IsCompleted()) return;
    // The next interval counts from the end of this heartbeat.
    std::shared_ptr<Architecture::Async::IntervalTimer> timer;
    {
        // Dispose may have taken the timer away while the beat was being started, hence the null
        // test below.
        std::lock_guard lock(mutex_);
        timer = heartBeatTimer_;
    }
    // Stopping keeps beats from overlapping. With the 300 ms interval, a beat that takes 500 ms is
    // followed by the next about 800 ms after it began, not by a second one at 300 ms.
    if (timer) timer->Stop();
    beat.State()->OnCompleted([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->restartHeartbeat();
    });
}

DeviceProxy::Task DeviceProxy::heartbeatOnce() {
    // Kept in the coroutine frame, this pointer holds the proxy alive until an awaited beat has
    // ended.
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto beat = Heartbeat();
        co_await beat;
    } catch (...) {
        // Catches a throw from the call to Heartbeat itself as well as a failure of the awaited
        // task; either is logged below and the returned task ends without fault.
        failure = std::current_exception();
    }
    if (failure) LogHelper::Error(failure);
}

void DeviceProxy::restartHeartbeat() {
    // If Dispose ran during the beat, the flag is set and the pointer is null, so a stopped
    // heartbeat is not revived.
    std::lock_guard lock(mutex_);
    if (!disposed_ && heartBeatTimer_) heartBeatTimer_->Start();
}

DeviceProxy::Task DeviceProxy::Heartbeat() { return Task::CompletedTask(); }

// The request is registered for every model; without an override it is accepted and changes
// nothing. The same goes for BackToLastProfile.
void DeviceProxy::setLightStatus(Object) {}

void DeviceProxy::BackToLastProfile() {}

void DeviceProxy::Dispose() {
    std::shared_ptr<Architecture::Async::IntervalTimer> timer;
    {
        std::lock_guard lock(mutex_);
        disposed_ = true;
        // Taking the pointer out means that a second Dispose finds no timer, and restartHeartbeat
        // nothing to start.
        timer = std::exchange(heartBeatTimer_, nullptr);
    }
    // Stopped outside the lock, because a tick still running may need the mutex before it can end.
    if (timer) timer->Stop();
    unregisterAll();
}

std::uint32_t DeviceProxy::InstanceId() const { return device_->InstanceId(); }

Devices::DeviceState DeviceProxy::GetDeviceState() const {
    std::lock_guard lock(mutex_);
    return deviceState_;
}

// The mutex is not recursive, so a `change` that calls GetDeviceState, for instance, would block
// on its own lock.
void DeviceProxy::UpdateDeviceState(const std::function<void(Devices::DeviceState&)>& change) {
    std::lock_guard lock(mutex_);
    change(deviceState_);
}

// Handing over both under one lock lets a reader that takes the same lock see a change of state
// and profiles as one step.
void DeviceProxy::WithStateLock(const std::function<void(Devices::DeviceState&, ProfileList&)>& change) {
    std::lock_guard lock(mutex_);
    change(deviceState_, profiles_);
}

void DeviceProxy::WithStateLock(const std::function<void()>& look) const {
    std::lock_guard lock(mutex_);
    look();
}

// Copies the list but not the profiles: the shared pointers lead to the same const objects, which
// live on for the caller even after SetProfiles replaces the list.
DeviceProxy::ProfileList DeviceProxy::Profiles() const {
    std::lock_guard lock(mutex_);
    return profiles_;
}

void DeviceProxy::SetProfiles(ProfileList profiles) {
    std::lock_guard lock(mutex_);
    profiles_ = std::move(profiles);
}

// Asks the device for its ids on each call instead of relying on the mode given at construction.
const Models::ModeConfig* DeviceProxy::GetCurrentModeConfig() const {
    for (const auto& mode : config_.Modes) {
        if (mode.Vid == device_->HardwareVendorId() && mode.Pid == device_->HardwareProductId()) return &mode;
    }
    return nullptr;
}

nlohmann::ordered_json DeviceProxy::FirmwarePackageJson(const Models::ModeConfig& mode) const {
    // Becomes a JSON null, the same result as a callback that hands out no package.
    if (!mode.GetFirmware) return nullptr;
    const auto firmware = mode.GetFirmware(*this);
    return firmware ? JsonMapper::ToJson(*firmware) : nlohmann::ordered_json();
}

nlohmann::ordered_json DeviceProxy::GetDeviceModel() const {
    const auto* current = GetCurrentModeConfig();
    // Ids that match no listed mode fall back to the mode the proxy was built with, so the page
    // still gets a full model.
    const Models::ModeConfig& mode = current ? *current : mode_;

    std::string minimumControllerVersion;
    // A wireless mode takes the minimum version of the first wired mode with the same theme
    // folder. For other connections, or without such a wired mode, the text stays empty.
    if (mode.ConnectionType == Models::ConnectionType::Wireless) {
        for (const auto& wired : config_.Modes) {
            if (wired.ThemeFolder == mode.ThemeFolder && wired.ConnectionType == Models::ConnectionType::Wired) {
                minimumControllerVersion = wired.MinimumVersion;
                break;
            }
        }
    }

    auto configJson = nlohmann::ordered_json::object();
    configJson["dfuPackageInfo"] = FirmwarePackageJson(mode);
    configJson["connectionType"] = Models::ToString(mode.ConnectionType);
    configJson["mapping"] = JsonMapper::ToJson(mode.Mapping);
    configJson["mappingList"] = JsonMapper::ToJson(mode.MappingList);
    configJson["defaultMapping"] = JsonMapper::ToJson(mode.DefaultMapping);
    configJson["noBattery"] = config_.NoBattery;
    configJson["minimumControllerVersion"] = minimumControllerVersion;
    configJson["unsupported"] = config_.Unsupported;

    auto model = nlohmann::ordered_json::object();
    model["deviceId"] = deviceId_;
    model["productType"] = config_.ProductType;
    model["deviceName"] = deviceProxyShownName(config_, mode);
    model["AssetsFolder"] = mode.ThemeFolder;
    model["coverType"] = Models::ToString(mode.CoverType);
    // The page shows every controller loading first; the model's own notices end it.
    model["isLoading"] = true;
    model["config"] = std::move(configJson);
    model["state"] = JsonMapper::ToJson(GetDeviceState());
    // Left empty even if the proxy already holds profiles; those reach the page through
    // AnnounceProfilesLoaded.
    model["profiles"] = nlohmann::ordered_json::array();
    return model;
}

// This is no coroutine: the entry is built and written before the method returns, and a failure
// comes back as a failed task instead of a throw.
DeviceProxy::Task DeviceProxy::GenerateLog() const {
    try {
        const auto* current = GetCurrentModeConfig();
        const Models::ModeConfig& mode = current ? *current : mode_;
        std::string text = fmt::format("#{0} - {1}/{2}, {3}", deviceId_, deviceProxyShownName(config_, mode),
                                       mode.ThemeFolder, GetDeviceState().ToString());
        for (const auto& profile : Profiles()) {
            if (!profile) continue;
            // A profile the page saved is kept as the page sent it, names and all.
            const std::string id = profile->ProfileId.value_or("");
            // An indent of -1 keeps the profile on one line, and the replace handler swaps invalid
            // UTF-8 for U+FFFD where dump would otherwise throw and lose the entry.
            const std::string json =
                profile->ToJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
            // Light profiles hold nothing of the user's; the others are shown enciphered.
            // The log ends the entry's last line itself, with the same break.
            text += "\r\n" + UntrustedText::ForLog(id) + ": " +
                    UntrustedText::ForLog(id == "ProfileLight" ? json : Cryptography::Encrypt(json));
        }
        Log::Information(text);
        return Task::CompletedTask();
    } catch (...) {
        return Task::FromException(std::current_exception());
    }
}

void DeviceProxy::setTestingInfo(const Object& payload) {
    // No payload leaves the page's test as it was rather than without a record.
    if (auto info = JsonPayload::Read<Devices::TestingInfo>(payload)) {
        // The pointer is swapped atomically, so a reader that already fetched the old record keeps
        // it whole.
        testingInfo_.store(std::make_shared<const Devices::TestingInfo>(*info));
    }
}

std::vector<std::string> DeviceProxy::RegisteredEvents() const {
    std::lock_guard lock(mutex_);
    return registeredEvents_;
}

DeviceProxy::Task DeviceProxy::DispatchToPage(std::string action, Object payload) const {
    // The action and payload move into the callback, which may be run after this call has
    // returned.
    return arrival_->Pass([action = std::move(action), payload = std::move(payload)] {
        return Services::DispatchService().Dispatch(action, payload);
    });
}

DeviceProxy::Task DeviceProxy::SendToPage(std::string action, Object payload) const {
    // Captures the application reference and not the proxy, since the callback may run after the
    // proxy is gone; the ports outlive it.
    return arrival_->Pass([&page = Application(), action = std::move(action), payload = std::move(payload)] {
        return page.SendMsgToWeb(action, payload);
    });
}

DeviceProxy::Task DeviceProxy::AnnounceProfilesLoaded(Object payload) const {
    return arrival_->Pass([payload = std::move(payload)] {
        return EventBus::NotifyAsync(Architecture::Event::EType::ProfileLoaded, payload);
    });
}

void DeviceProxy::RaiseKeyChanged(const Models::KeyStateArgs& args) const {
    // With the gate open, live input goes straight through without a copy. Otherwise the arguments
    // are copied into the callback, because the reference is good only during this call.
    if (arrival_->IsOpen()) {
        Application().RaiseKeyChanged(args);
        return;
    }
    arrival_->Pass([&page = Application(), args] { page.RaiseKeyChanged(args); });
}

void DeviceProxy::FirmwareUpdateService_OnProgressChange(const Object& payload) const {
    // An absent payload is logged with the defaults: 0, 0 and an empty text.
    const auto info = JsonPayload::Read<DeviceProxyProgressLine>(payload).value_or(DeviceProxyProgressLine{});
    // The page can send this request too, with a text of its own.
    PageLog::Information("FirmwareUpdateService_OnProgressChange: {0}, {1}, {2}", info.ret, info.progress,
                         UntrustedText::ForLog(info.msg));
}

std::string DeviceProxy::regEvent(std::string name) {
    std::lock_guard lock(mutex_);
    registeredEvents_.push_back(name);
    return name;
}

// Takes one name at a time, oldest first, and lets go of the mutex before calling the bus. Since a
// name leaves the list before it is unsubscribed, two overlapping calls never handle the same
// entry, and a call on an empty list returns at once.
void DeviceProxy::unregisterAll() {
    for (;;) {
        std::string name;
        {
            std::lock_guard lock(mutex_);
            if (registeredEvents_.empty()) return;
            name = std::move(registeredEvents_.front());
            registeredEvents_.erase(registeredEvents_.begin());
        }
        EventBus::Unsubscribe(name, deviceId_);
    }
}

}  // namespace Dravin::Devices
