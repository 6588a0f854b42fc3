/*
 * Follows controllers as they arrive and leave, so that the page knows about XInput presence and a
 * switch into XInput mode that stalls is reported. A removal works out which product id should
 * appear next and stamps the time; a matching HID update or arrival stamps its own time and arms a
 * delayed check, which compares the three stamps. Separately, a configured arrival starts a timer
 * whose tick plays the vibration signature, and the end of the signature starts the timer again.
 * Platform events, timer callbacks and coroutines share this state under one mutex, which is
 * released before timers are started or stopped and before messages are sent. Init needs the
 * object to be owned by a shared_ptr already, because the callbacks take weak references from it.
 */
#include "Core/Services/XInputDeviceService.h"

#include "Core/Architecture/Basic/ExtensionMethod.h"
#include "Core/Architecture/Basic/JsStyleTimeout.h"
#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/LocalTimestamp.h"
#include "Core/Devices/Catalogue/Configuration.h"
#include "Core/Devices/Catalogue/MakerVendorId.h"
#include "Core/Environment/Utils.h"
#include "Core/Services/FirmwareUpdateService.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Platform/GamingInput/Gamepad.h"
#include "Platform/GamingInput/HidInterfaceFilter.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

namespace Dravin::Services {

using Architecture::Async::Task;
using Architecture::Basic::ExtensionMethod;
using Architecture::Basic::JsStyleTimeout;
using Architecture::Event::EType;
using Architecture::Event::EventBus;
using Architecture::Logger::LocalTimestamp;
using Architecture::Logger::Log;
using Platform::GamingInput::DeviceInformation;
using Platform::GamingInput::DeviceInformationUpdate;
using Platform::GamingInput::Gamepad;

namespace {

// An arrival must outlast this wait before the page hears of it, so a controller that goes again
// at once is not announced.
constexpr auto xinputPresenceDelay = std::chrono::milliseconds(150);
constexpr auto xinputHidUpdateDelay = std::chrono::milliseconds(100);
constexpr std::int32_t xinputCheckDelayMs = 1000;
// The span in which a removal, a HID update and an arrival count as parts of one mode switch.
constexpr int xinputWindowSeconds = 5;
constexpr auto xinputVibrationInterval = std::chrono::milliseconds(100);
// One pulse takes at least 15 + 5 = 20 ms, so the five pairs of the signature take about 100 ms
// before the 500 ms pause.
constexpr auto xinputPulseOn = std::chrono::milliseconds(15);
constexpr auto xinputPulseOff = std::chrono::milliseconds(5);
constexpr auto xinputSignaturePause = std::chrono::milliseconds(500);

std::string xinputClockText(std::chrono::system_clock::time_point time) {
    const auto local = LocalTimestamp::FromSystemTime(time);
    return fmt::format("{:02}:{:02}:{:02}", local.Hour, local.Minute, local.Second);
}

// A date and time as the invariant culture writes it: "12/16/2026 13:05:09".
std::string xinputDateTimeText(std::chrono::system_clock::time_point time) {
    const auto local = LocalTimestamp::FromSystemTime(time);
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", local.Month, local.Day, local.Year, local.Hour,
                       local.Minute, local.Second);
}

}  // namespace

// A null `isUpdating` is replaced here, so CheckIfXinputAdded can call the function without
// testing it.
XInputDeviceService::XInputDeviceService(Devices::IApplicationLink& application,
                                         std::shared_ptr<Architecture::Async::ITimerService> timers,
                                         WallClock wallClock, std::function<bool()> isUpdating)
    : application_(application),
      timers_(std::move(timers)),
      wallClock_(std::move(wallClock)),
      isUpdating_(isUpdating ? std::move(isUpdating) : std::function<bool()>(&FirmwareUpdateService::IsUpdating)) {
    // All three stamps start at the construction time. Until five seconds have passed the arrival
    // therefore counts as recent, and CheckIfXinputAdded ends without publishing.
    removedTime_ = addedTime_ = hidUpdatedTime_ = now();
}

// The platform events are detached only if Init got as far as attaching them. Callbacks already
// under way hold weak references and find nothing to lock once destruction has begun.
XInputDeviceService::~XInputDeviceService() {
    if (attached_) {
        RawGameController::RawGameControllerAdded().Remove(addedToken_);
        RawGameController::RawGameControllerRemoved().Remove(removedToken_);
    }
    if (vibrationTimer_) vibrationTimer_->Stop();
    JsStyleTimeout::Clear(checkTimerId_);
}

XInputDeviceService::Stamp XInputDeviceService::now() const { return {timers_->Now(), wallClock_()}; }

// The limit is inclusive: a stamp exactly five seconds old still counts for a window of 5. The
// steady clock keeps the answer right when the wall clock is changed.
bool XInputDeviceService::InSecondes(const Stamp& t, int seconds) const {
    return timers_->Now() - t.Steady <= std::chrono::seconds(seconds);
}

void XInputDeviceService::Init() {
    if (Environment::Utils::IsInXbox()) return;
    // The subscriptions and the timer capture this weak reference; a strong one would keep the
    // service alive through its own callbacks, and the destructor that detaches them would not
    // run.
    const std::weak_ptr<XInputDeviceService> weak = weak_from_this();
    addedToken_ = RawGameController::RawGameControllerAdded().Add([weak](const std::shared_ptr<RawGameController>& c) {
        if (auto self = weak.lock()) {
            auto handled = self->Gamepad_GamepadAdded(c);
            (void)handled;  // nobody waits: a failure goes to the unobserved-failure handler
        }
    });
    removedToken_ =
        RawGameController::RawGameControllerRemoved().Add([weak](const std::shared_ptr<RawGameController>& c) {
            if (auto self = weak.lock()) {
                auto handled = self->Gamepad_GamepadRemoved(c);
                (void)handled;  // nobody waits: a failure goes to the unobserved-failure handler
            }
        });
    auto timer = Architecture::Async::IntervalTimer::Create(timers_, xinputVibrationInterval, [weak] {
        if (auto self = weak.lock()) self->DispatcherTimer_Tick();
    });
    // The list is read after subscribing, so a controller that arrives in between is not missed;
    // it may instead be handled twice, once by the event and once by the loop below.
    const auto present = RawGameController::RawGameControllers();
    {
        // The timer must be stored before the loop below runs, because Gamepad_GamepadAdded takes
        // it from the field and treats a null one as no gamepad.
        std::lock_guard lock(mutex_);
        attached_ = true;
        vibrationTimer_ = std::move(timer);
        xinputController_ = present.empty() ? nullptr : present.front();
    }
    // Controllers that were connected before the start go through the same path as later arrivals,
    // with the same id checks, delay and page message.
    for (const auto& controller : present) {
        auto handled = Gamepad_GamepadAdded(controller);
        (void)handled;  // nobody waits: a failure goes to the unobserved-failure handler
    }
    InitializeDeviceWatcher();
}

// Failures are logged and go no further, so the controller events and the vibration timer set up
// by Init carry on without the HID watcher.
void XInputDeviceService::InitializeDeviceWatcher() {
    try {
        auto watcher = DeviceInformation::CreateWatcher(HidWatcherFilter());
        const std::weak_ptr<XInputDeviceService> weak = weak_from_this();
        watcher->Added.Add([weak](const auto&, const DeviceInformation& information) {
            if (auto self = weak.lock()) self->OnDeviceAdded(information);
        });
        watcher->Removed.Add([weak](const auto&, const DeviceInformationUpdate& update) {
            if (auto self = weak.lock()) self->OnDeviceRemoved(update);
        });
        watcher->Updated.Add([weak](const auto&, const DeviceInformationUpdate& update) {
            if (auto self = weak.lock()) self->OnDeviceUpdated(update);
        });
        {
            // The field keeps the watcher alive after this function returns. Its handlers are
            // attached before Start, so they also see the first notifications.
            std::lock_guard lock(mutex_);
            hidWatcher_ = watcher;
        }
        watcher->Start();
    } catch (const std::exception& e) {
        Log::Error(fmt::format("InitializeDeviceWatcher error: {0}", e.what()));
    }
}

std::string XInputDeviceService::HidWatcherFilter() {
    return fmt::format("System.Devices.InterfaceClassGuid:=\"{0}\" AND System.DeviceInterface.Hid.VendorId:={1}",
                       Platform::GamingInput::HidInterfaceFilter::HidClassGuid, Devices::Catalogue::MakerVendorId);
}

// The platform's handlers wait after logging (500 ms and 100 ms), which nobody awaits and
// nothing follows: they only log here, and leave no wait pending when the process ends.
void XInputDeviceService::OnDeviceAdded(const DeviceInformation& information) {
    Log::Verbose(
        fmt::format("Device added: {0}, {1}, {2}", information.Id, ToString(information.Kind), information.Name));
}

void XInputDeviceService::OnDeviceRemoved(const DeviceInformationUpdate& update) {
    Log::Verbose(fmt::format("Device removed: {0}, {1}", update.Id, ToString(update.Kind)));
}

// The update is taken by value and moved into the callback, because it is read after the event
// that delivered it has returned.
void XInputDeviceService::OnDeviceUpdated(DeviceInformationUpdate update) {
    timers_->Schedule(xinputHidUpdateDelay, [weak = weak_from_this(), update = std::move(update)] {
        if (auto self = weak.lock()) self->hidInterfaceUpdated(update);
    });
}

void XInputDeviceService::hidInterfaceUpdated(const DeviceInformationUpdate& update) {
    Log::Verbose(fmt::format("Device updated: {0}, {1}", update.Id, ToString(update.Kind)));
    bool expected = false;
    {
        std::lock_guard lock(mutex_);
        // Only an update for the product id expected since the last removal counts. The id is
        // searched as four upper-case hex digits, case-sensitively: a product id of 0x0B12 looks
        // for "PID_0B12&".
        if (shouldBeAddedXInputPid_ &&
            update.Id.find(fmt::format("PID_{0:04X}&", *shouldBeAddedXInputPid_)) != std::string::npos) {
            hidUpdatedTime_ = now();
            expected = true;
        }
    }
    // Armed after the lock is released: SetCheckTimer takes the same mutex, which is not
    // recursive.
    if (expected) SetCheckTimer();
}

Task<> XInputDeviceService::Gamepad_GamepadAdded(std::shared_ptr<RawGameController> controller) {
    // Holds the service for the whole coroutine; the event handler's own reference is gone once
    // this first suspends.
    auto self = shared_from_this();
    const auto raw = RawGameController::FromGameController(controller);
    if (!raw) {
        Log::Warning("Gamepad_GamepadAdded RawGameController.FromGameController got a null");
        co_return;
    }
    const std::int32_t vendorId = raw->HardwareVendorId();
    const std::int32_t productId = raw->HardwareProductId();
    Log::Debug(fmt::format("Gamepad_GamepadAdded: 0x{0:04X}/0x{1:04X}, DisplayName: {2}", vendorId, productId,
                           raw->DisplayName()));
    bool expected = false;
    {
        std::lock_guard lock(mutex_);
        // With no expected id the optional is empty and equals no product id, so an arrival is
        // stamped only after a removal that named one. Unlike InSecondes, this limit is exclusive:
        // exactly five seconds is too late.
        if (shouldBeAddedXInputPid_ == productId &&
            timers_->Now() - removedTime_.Steady < std::chrono::seconds(xinputWindowSeconds)) {
            addedTime_ = now();
            expected = true;
        }
    }
    if (expected) SetCheckTimer();
    // Checked after the arrival was stamped, so a controller that goes no further here still
    // counts as a completed mode switch.
    if (Platform::Accessory::D4XDevice::FromGameController(*raw)) {
        Log::Debug("Gamepad_GamepadAdded D4XDevice.FromGameController != null");
        co_return;
    }
    const Models::ModeConfig* unsupported = nullptr;
    if (Devices::Catalogue::Configuration::TryGetUnsupportedDevice(vendorId, productId, unsupported)) {
        Log::Information(fmt::format("Unsupported XInput device detected: 0x{0:04X}/0x{1:04X}", vendorId, productId));
        nlohmann::ordered_json payload;
        payload["deviceName"] = unsupported->DeviceName;
        payload["vid"] = vendorId;
        payload["pid"] = productId;
        auto sent = application_.SendMsgToWeb("UnsupportedDeviceDetected", std::move(payload));
        co_await sent;
        co_return;
    }
    if (!IsAConfiguredDevice(raw.get())) {
        Log::Debug("Gamepad_GamepadAdded !IsAConfiguredDevice");
        co_return;
    }
    {
        // The latest configured arrival replaces the controller held before, and from then on is
        // the one that vibrates and whose removal is signalled.
        std::lock_guard lock(mutex_);
        xinputController_ = raw;
    }
    auto settled = Task<>::Delay(xinputPresenceDelay);
    co_await settled;
    std::shared_ptr<Architecture::Async::IntervalTimer> timer;
    {
        std::lock_guard lock(mutex_);
        // Looked at again after the delay: if the removal handler has cleared the controller
        // meanwhile, the timer stays null and neither vibration nor page message follows.
        if (xinputController_) {
            detectedXInputDevice_ = true;
            timer = vibrationTimer_;
        }
    }
    if (!timer) {
        Log::Debug("gamepad is null, skip");
        co_return;
    }
    timer->Start();
    Log::Verbose("Gamepad_GamepadAdded XInputStateChanged");
    auto sent = application_.SendMsgToWeb("XInputStateChanged", true);
    co_await sent;
}

// Records what should appear next and, if the controller held as the XInput one has left, stops
// the vibration and tells the page. The controller may be null, in which case no product id is
// expected.
Task<> XInputDeviceService::Gamepad_GamepadRemoved(std::shared_ptr<RawGameController> controller) {
    auto self = shared_from_this();
    const auto ids =
        controller ? fmt::format("0x{0:04X}/0x{1:04X}", controller->HardwareVendorId(), controller->HardwareProductId())
                   : std::string("0x/0x");
    Log::Debug("Gamepad_GamepadRemoved: " + ids);
    const Models::ModeConfig* unsupported = nullptr;
    if (controller && Devices::Catalogue::Configuration::TryGetUnsupportedDevice(
                          controller->HardwareVendorId(), controller->HardwareProductId(), unsupported)) {
        // Leaves before the shared state is touched, so unplugging an unsupported controller does
        // not disturb a mode switch that is being timed.
        Log::Debug("Unsupported XInput device removed, skip XInput mode transition checks");
        co_return;
    }
    const auto expectedPid =
        GetXInputPid(controller ? std::optional<std::int32_t>(controller->HardwareProductId()) : std::nullopt);
    bool wasSignalled = false;
    std::shared_ptr<Architecture::Async::IntervalTimer> timer;
    {
        std::lock_guard lock(mutex_);
        // Overwritten by every removal that gets here, also with an empty value: a controller
        // whose product id is not a catalogue mode's Pid cancels an earlier expectation.
        shouldBeAddedXInputPid_ = expectedPid;
        removedTime_ = now();
        if (controller == xinputController_) {
            xinputController_.reset();
            detectedXInputDevice_ = false;
            wasSignalled = true;
            timer = vibrationTimer_;
        }
    }
    Log::Debug(expectedPid ? fmt::format("ShouldBeAddedXInputPid: 0x{0:04X}", *expectedPid)
                           : std::string("ShouldBeAddedXInputPid: 0x"));
    // The removal of another controller ends here; its stamp and expected id are kept, but the
    // page's state does not change.
    if (!wasSignalled) co_return;
    if (timer) timer->Stop();
    auto sent = application_.SendMsgToWeb("XInputStateChanged", false);
    co_await sent;
}

// Restarts the one-second wait, so the check runs one second after the last matching update or
// arrival. An update at 0.4 s and an arrival at 0.9 s give one check, at 1.9 s.
void XInputDeviceService::SetCheckTimer() {
    // The new check is armed before the old one is cleared, so that calls racing each other
    // always leave exactly the last one pending.
    const auto id = JsStyleTimeout::Set(
        [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                auto checked = self->CheckIfXinputAdded();
                (void)checked;  // nobody waits: a failure goes to the unobserved-failure handler
            }
        },
        xinputCheckDelayMs);
    std::int32_t previous = -1;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(checkTimerId_, id);
    }
    JsStyleTimeout::Clear(previous);
}

// Publishes the issue when a removal and a HID update are recent but no arrival is. With a removal
// at 0 s and an update stamped at 0.4 s, the check runs at 1.4 s; both are within five seconds, so
// it publishes unless an arrival was stamped in that window too.
Task<> XInputDeviceService::CheckIfXinputAdded() {
    auto self = shared_from_this();
    Stamp removed;
    Stamp hidUpdated;
    Stamp added;
    {
        // The three stamps are copied under one lock, so that the comparison does not mix values
        // from before and after another event.
        std::lock_guard lock(mutex_);
        removed = removedTime_;
        hidUpdated = hidUpdatedTime_;
        added = addedTime_;
    }
    const bool recentlyRemoved = InSecondes(removed, xinputWindowSeconds);
    const bool recentlyUpdated = InSecondes(hidUpdated, xinputWindowSeconds);
    const bool recentlyAdded = InSecondes(added, xinputWindowSeconds);
    Log::Debug(fmt::format("Remove: {0}[{1}], HidUpdated: {2}[{3}], Added: {4}[{5}],", xinputClockText(removed.Wall),
                           ExtensionMethod::ToStr(recentlyRemoved), xinputClockText(hidUpdated.Wall),
                           ExtensionMethod::ToStr(recentlyUpdated), xinputClockText(added.Wall),
                           ExtensionMethod::ToStr(!recentlyAdded)));
    if (!recentlyRemoved || !recentlyUpdated || recentlyAdded) co_return;
    // This comes before the rate limit, so a check skipped during a firmware update does not use
    // up the notification interval.
    if (isUpdating_()) {
        Log::Debug("Skip CheckIfXinputAdded due to firmware update in progress");
        co_return;
    }
    const auto stamp = now();
    std::optional<Stamp> lastNotify;
    bool limited = false;
    {
        std::lock_guard lock(mutex_);
        lastNotify = lastIssueNotifyTime_;
        // Testing and stamping share one lock, so of two checks running at once only one can
        // publish. The limit is exclusive: a check exactly ten seconds after the last publication
        // passes.
        limited = lastNotify && stamp.Steady - lastNotify->Steady < IssueNotifyInterval;
        if (!limited) lastIssueNotifyTime_ = stamp;
    }
    if (limited) {
        Log::Debug(fmt::format("Skip NotifyAsync XinputDetecionIssueFound due to rate limit (last notify: {0})",
                               xinputDateTimeText(lastNotify->Wall)));
        co_return;
    }
    Log::Debug("NotifyAsync XinputDetecionIssueFound");
    auto notified = EventBus::NotifyAsync(EType::XinputDetecionIssueFound, std::string());
    co_await notified;
}

// Uses the repeating timer as a single shot: the tick stops it, and playSignature starts it again
// when the pulses and the pause are over.
void XInputDeviceService::DispatcherTimer_Tick() {
    std::shared_ptr<RawGameController> controller;
    std::shared_ptr<Architecture::Async::IntervalTimer> timer;
    bool playing = false;
    {
        std::lock_guard lock(mutex_);
        controller = xinputController_;
        timer = vibrationTimer_;
        if (!controller || !timer) return;
        // Claims the signature in the same step that tests it, so two ticks at once cannot both
        // start one.
        playing = std::exchange(signaturePlaying_, true);
    }
    // Stopped even when a signature is already playing, since an arrival may have started the
    // timer meanwhile; the running signature will start it again.
    timer->Stop();
    if (playing) return;
    auto played = playSignature(Gamepad::FromGameController(*controller));
    (void)played;  // nobody waits: a failure goes to the unobserved-failure handler
}

// Plays the five pulses in order, then pauses. A failure is kept until the flag and the timer are
// restored and only then rethrown, so one failed round does not end the vibration for good.
Task<> XInputDeviceService::playSignature(std::shared_ptr<Gamepad> gamepad) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        for (const auto& [left, right] : VibrationSignature) {
            auto pulse = Vibrate(gamepad, left, right);
            co_await pulse;
        }
        auto paused = Task<>::Delay(xinputSignaturePause);
        co_await paused;
    } catch (...) {
        failure = std::current_exception();
    }
    std::shared_ptr<Architecture::Async::IntervalTimer> timer;
    {
        std::lock_guard lock(mutex_);
        // Cleared before the timer starts: a tick that still found the flag set would stop the
        // timer and return, with no signature left to start it again.
        signaturePlaying_ = false;
        timer = vibrationTimer_;
    }
    timer->Start();
    if (failure) std::rethrow_exception(failure);
}

// Turns the motors on for 15 ms and off for 5 ms. A null gamepad returns at once, and a standard
// exception is logged here, so playSignature goes on with the next pair.
Task<> XInputDeviceService::Vibrate(std::shared_ptr<Gamepad> gamepad, std::uint8_t left, std::uint8_t right) {
    if (!gamepad) co_return;
    try {
        gamepad->Vibration(GetVibrationData(left, right));
        auto on = Task<>::Delay(xinputPulseOn);
        co_await on;
        gamepad->Vibration(GetVibrationData(0, 0));
        auto off = Task<>::Delay(xinputPulseOff);
        co_await off;
    } catch (const std::exception& e) {
        Log::Error(e.what());
    }
}

// Finds the product id a controller should come back with in XInput mode, from the first catalogue
// mode whose Pid matches; the vendor is not compared. An id listed only as an XInputPid finds
// nothing, so leaving XInput mode sets no expectation.
std::optional<std::int32_t> XInputDeviceService::GetXInputPid(std::optional<std::int32_t> productId) {
    if (!productId) return std::nullopt;
    for (const Models::DeviceConfig& model : Devices::Catalogue::Configuration::DeviceConfigs()) {
        for (const auto& mode : model.Modes) {
            if (mode.Pid == *productId) return mode.XInputPid;
        }
    }
    return std::nullopt;
}

bool XInputDeviceService::IsAConfiguredDevice(const RawGameController* controller) {
    return controller && IsAConfiguredDevice(controller->HardwareVendorId(), controller->HardwareProductId());
}

// Accepts either product id of a mode, the normal or the XInput one, but only together with that
// mode's vendor id.
bool XInputDeviceService::IsAConfiguredDevice(std::int32_t vendorId, std::int32_t productId) {
    for (const Models::DeviceConfig& model : Devices::Catalogue::Configuration::DeviceConfigs()) {
        for (const auto& mode : model.Modes) {
            if (mode.Vid == vendorId && (mode.Pid == productId || mode.XInputPid == productId)) return true;
        }
    }
    return false;
}

// Scales a byte to the range 0.0 to 1.0; dividing by a double avoids integer division, which would
// give 0 for everything below 255. The pair 'C', 'O' is 67 and 79, which gives about 0.263 and
// 0.310.
XInputDeviceService::GamepadVibration XInputDeviceService::GetVibrationData(std::uint8_t left, std::uint8_t right) {
    return {.LeftMotor = left / 255.0, .RightMotor = right / 255.0, .LeftTrigger = 0, .RightTrigger = 0};
}

}  // namespace Dravin::Services
