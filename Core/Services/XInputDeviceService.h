#pragma once

#include "Core/Architecture/Async/IntervalTimer.h"
#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Async/TimerService.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Core/Devices/IApplicationLink.h"
#include "Platform/GamingInput/DeviceInformation.h"
#include "Platform/GamingInput/DeviceWatcher.h"
#include "Platform/GamingInput/GamepadVibration.h"
#include "Platform/GamingInput/RawGameController.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace Dravin::Platform::GamingInput {
class Gamepad;
}

namespace Dravin::Services {

// Watches the platform's raw game controllers and the maker's HID interfaces: tells the
// page whether a catalogue controller is present in XInput mode ("XInputStateChanged") and
// when a listed unsupported one shows up ("UnsupportedDeviceDetected"), plays a vibration
// signature on the XInput controller, and publishes XinputDetecionIssueFound when a switch
// into XInput mode stops half-way. One instance for the life of the process, held by a
// shared_ptr: its handlers run on event and pool threads and keep it only weakly.
class XInputDeviceService : public std::enable_shared_from_this<XInputDeviceService> {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    using RawGameController = Platform::GamingInput::RawGameController;
    using GamepadVibration = Platform::GamingInput::GamepadVibration;

    // The least time between two publications of XinputDetecionIssueFound.
    static constexpr std::chrono::seconds IssueNotifyInterval{10};
    // Five pairs of motor strengths (left, right) that spell "CONTROLLER".
    static constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 5> VibrationSignature{
        {{'C', 'O'}, {'N', 'T'}, {'R', 'O'}, {'L', 'L'}, {'E', 'R'}}};

    // Tells the page through `application`, which outlives the service. Intervals count on
    // the timer service's steady clock; the wall clock only names the times in log lines.
    // `isUpdating` tells whether a firmware update runs (the firmware service's IsUpdating
    // when null). Starts nothing.
    explicit XInputDeviceService(
        Devices::IApplicationLink& application,
        std::shared_ptr<Architecture::Async::ITimerService> timers = Architecture::Async::TimerService::Current(),
        WallClock wallClock = [] { return std::chrono::system_clock::now(); }, std::function<bool()> isUpdating = {});
    virtual ~XInputDeviceService();
    XInputDeviceService(const XInputDeviceService&) = delete;
    XInputDeviceService& operator=(const XInputDeviceService&) = delete;

    // Starts the watch; does nothing on the console. Called once, on a pool thread.
    virtual void Init();

    // A configured controller is present in XInput mode.
    bool DetectedXInputDevice() const { return detectedXInputDevice_.load(); }

    // Helpers, public for their tests.
    static std::optional<std::int32_t> GetXInputPid(std::optional<std::int32_t> productId);
    static bool IsAConfiguredDevice(const RawGameController* controller);
    static bool IsAConfiguredDevice(std::int32_t vendorId, std::int32_t productId);
    static GamepadVibration GetVibrationData(std::uint8_t left, std::uint8_t right);
    // The HID watcher's filter: the HID interface class and the maker's vendor id.
    static std::string HidWatcherFilter();

private:
    // A moment on both clocks.
    struct Stamp {
        std::chrono::nanoseconds Steady{};
        std::chrono::system_clock::time_point Wall;
    };

    Stamp now() const;
    // Whether at most `seconds` have passed since `t`, on the steady clock.
    bool InSecondes(const Stamp& t, int seconds) const;

    Architecture::Async::Task<> Gamepad_GamepadAdded(std::shared_ptr<RawGameController> controller);
    Architecture::Async::Task<> Gamepad_GamepadRemoved(std::shared_ptr<RawGameController> controller);
    void InitializeDeviceWatcher();
    void OnDeviceAdded(const Platform::GamingInput::DeviceInformation& information);
    void OnDeviceRemoved(const Platform::GamingInput::DeviceInformationUpdate& update);
    // Looks at the update 100 ms later.
    void OnDeviceUpdated(Platform::GamingInput::DeviceInformationUpdate update);
    void hidInterfaceUpdated(const Platform::GamingInput::DeviceInformationUpdate& update);
    void SetCheckTimer();
    Architecture::Async::Task<> CheckIfXinputAdded();
    void DispatcherTimer_Tick();
    Architecture::Async::Task<> playSignature(std::shared_ptr<Platform::GamingInput::Gamepad> gamepad);
    static Architecture::Async::Task<> Vibrate(std::shared_ptr<Platform::GamingInput::Gamepad> gamepad,
                                               std::uint8_t left, std::uint8_t right);

    Devices::IApplicationLink& application_;
    const std::shared_ptr<Architecture::Async::ITimerService> timers_;
    const WallClock wallClock_;
    const std::function<bool()> isUpdating_;
    std::atomic<bool> detectedXInputDevice_{false};

    // Guards the fields below; never held across a wait or while calling out.
    mutable std::mutex mutex_;
    std::shared_ptr<Platform::GamingInput::DeviceWatcher> hidWatcher_;
    std::optional<Stamp> lastIssueNotifyTime_;
    std::optional<std::int32_t> shouldBeAddedXInputPid_;
    Stamp removedTime_;
    Stamp addedTime_;
    Stamp hidUpdatedTime_;
    std::int32_t checkTimerId_ = -1;
    std::shared_ptr<Architecture::Async::IntervalTimer> vibrationTimer_;
    // A signature is playing or pausing: its end starts the timer again, so a tick meanwhile
    // (an arrival starts the timer) must not start another.
    bool signaturePlaying_ = false;
    std::shared_ptr<RawGameController> xinputController_;

    bool attached_ = false;
    Architecture::Event::EventToken addedToken_ = 0;
    Architecture::Event::EventToken removedToken_ = 0;
};

}  // namespace Dravin::Services
