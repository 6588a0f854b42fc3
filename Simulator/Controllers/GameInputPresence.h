#pragma once

#include "Platform/GamingInput/GamepadVibration.h"
#include "Platform/GamingInput/HidInterface.h"
#include "Platform/GamingInput/RawGameController.h"
#include "Simulator/BootCode/Scheduler.h"
#include "Simulator/Controllers/RecordHistory.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Dravin::Simulator::Controllers {

// One vibration set through a raw game controller, at the simulator's device time.
struct VibrationRecord {
    std::chrono::nanoseconds At{0};
    Platform::GamingInput::GamepadVibration Value;
};

// What the platform's game input shows of one simulated controller: at most one raw game
// controller and one HID interface, normally or in XInput mode, and the vibrations set
// through its raw controllers while they were shown. Safe from any thread; it reports
// nothing to the platform itself, the simulator does.
class GameInputPresence final : public std::enable_shared_from_this<GameInputPresence> {
public:
    // `clock` stamps vibrations; it is read only while a raw controller is shown.
    GameInputPresence(std::string_view modelName, BootCode::Scheduler& clock);

    struct Shown {
        std::shared_ptr<Platform::GamingInput::RawGameController> Controller;
        std::optional<Platform::GamingInput::HidInterface> Interface;
    };

    // Shows a new raw controller and a new interface (number `interfaceInstance`) with
    // `productId`: beside the accessory component's `accessoryInstanceId`, or in XInput
    // mode without one. Ends a switch in progress.
    Shown Enter(std::uint16_t productId, std::optional<std::uint32_t> accessoryInstanceId, bool gamepad,
                std::uint32_t interfaceInstance);
    // Takes away what is shown and returns it; ends a switch in progress and XInput mode.
    Shown Leave();

    // A switch into XInput mode begins: the raw controller leaves (returned, null when none
    // was shown), the interface stays. The steps below act only while switch `run` lasts.
    std::pair<std::shared_ptr<Platform::GamingInput::RawGameController>, std::uint64_t> BeginSwitch(
        std::uint16_t xinputProductId);
    // The interface now reads with the XInput product id: its previous id and now.
    std::optional<std::pair<std::string, Platform::GamingInput::HidInterface>> SwitchInterface(std::uint64_t run);
    // The raw controller with the XInput product id, now shown; null when the run has ended.
    std::shared_ptr<Platform::GamingInput::RawGameController> FinishSwitch(std::uint64_t run);

    bool InXInputMode() const;
    // Every vibration recorded, or the last `KeepLastVibrations` ones, oldest first.
    std::vector<VibrationRecord> Vibrations() const;
    // From now on only the last `count` vibrations (at least one) are kept.
    void KeepLastVibrations(std::size_t count);
    // Called after each recorded vibration, on the setting thread, outside the lock.
    void SetVibrationListener(std::function<void()> listener);
    // Called after each change of mode, outside the lock.
    void SetModeListener(std::function<void()> listener);

    // A raw controller's link: records while controller `shown` is the one shown.
    void Record(std::uint64_t shown, const Platform::GamingInput::GamepadVibration& vibration);

private:
    std::shared_ptr<Platform::GamingInput::RawGameController> makeControllerLocked(
        std::uint16_t productId, std::optional<std::uint32_t> accessoryInstanceId, bool gamepad);
    void notifyMode() const;

    std::string modelName_;
    BootCode::Scheduler& clock_;

    mutable std::mutex mutex_;
    std::shared_ptr<Platform::GamingInput::RawGameController> controller_;
    std::optional<Platform::GamingInput::HidInterface> interface_;
    std::uint32_t interfaceInstance_ = 0;
    std::uint16_t xinputProductId_ = 0;
    bool xinputMode_ = false;
    // Counts the raw controllers made, so a stale one's link is told apart.
    std::uint64_t shown_ = 0;
    std::uint64_t switchRun_ = 0;
    RecordHistory<VibrationRecord> vibrations_;
    std::function<void()> vibrationListener_;
    std::function<void()> modeListener_;
};

}  // namespace Dravin::Simulator::Controllers
