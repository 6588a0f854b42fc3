/*
 * Tracks how one controller shows itself to game input: its raw controller object, its HID
 * interface and whether it is in XInput mode. Enter and Leave set or clear these at once, while a
 * mode switch goes through BeginSwitch, SwitchInterface and FinishSwitch in turn. BeginSwitch
 * hands out a run number, and the later steps do nothing once another Enter, Leave or BeginSwitch
 * has raised it. Each raw controller also carries a number, by which Record drops vibrations set
 * through an earlier one. One mutex guards this state, and listeners are called after it is
 * released.
 */
#include "Simulator/Controllers/GameInputPresence.h"

#include "Platform/GamingInput/IRawGameControllerLink.h"
#include "Simulator/Controllers/ControllerModel.h"

#include <fmt/format.h>

namespace Dravin::Simulator::Controllers {

using Platform::GamingInput::GamepadVibration;
using Platform::GamingInput::HidInterface;
using Platform::GamingInput::RawGameController;

namespace {

// One raw controller's motors: it names the controller, so a stale one is ignored.
class GameInputLink final : public Platform::GamingInput::IRawGameControllerLink {
public:
    GameInputLink(std::weak_ptr<GameInputPresence> presence, std::uint64_t shown)
        : presence_(std::move(presence)), shown_(shown) {}

    // The link holds the presence weakly, so a raw controller still held elsewhere can outlive it;
    // its vibrations then go nowhere.
    void SetVibration(const GamepadVibration& vibration) override {
        if (const auto presence = presence_.lock()) presence->Record(shown_, vibration);
    }

private:
    std::weak_ptr<GameInputPresence> presence_;
    std::uint64_t shown_;
};

// Doubled braces print as single ones. The instance is written in hexadecimal, so 26 ends the
// "7&2b1c" part as "7&2b1c1A" and keeps controllers of one model apart.
HidInterface gameInputInterface(std::uint16_t productId, std::uint32_t instance, const std::string& name) {
    return {fmt::format(
                R"(\\?\HID#VID_{0:04X}&PID_{1:04X}&IG_00#7&2b1c{2:X}&0&0000#{{4d1e55b2-f16f-11cf-88cb-001111000030}})",
                SimulatedVendorId, productId, instance),
            name, SimulatedVendorId, productId};
}

}  // namespace

GameInputPresence::GameInputPresence(std::string_view modelName, BootCode::Scheduler& clock)
    : modelName_(modelName), clock_(clock) {}

// The caller must hold mutex_, since this raises shown_, which makes the links of earlier
// controllers stale. The presence must be owned by a shared_ptr, or weak_from_this gives an empty
// pointer and vibrations are lost.
std::shared_ptr<RawGameController> GameInputPresence::makeControllerLocked(
    std::uint16_t productId, std::optional<std::uint32_t> accessoryInstanceId, bool gamepad) {
    // The lack of an accessory id is what marks XInput mode, here and in Enter.
    const bool xinput = !accessoryInstanceId;
    return std::make_shared<RawGameController>(
        Platform::GamingInput::RawGameControllerIdentity{
            .HardwareVendorId = SimulatedVendorId,
            .HardwareProductId = productId,
            .DisplayName = xinput ? fmt::format("Controller ({})", modelName_) : modelName_,
            .IsGamepad = gamepad,
            .AccessoryInstanceId = accessoryInstanceId},
        std::make_shared<GameInputLink>(weak_from_this(), ++shown_));
}

GameInputPresence::Shown GameInputPresence::Enter(std::uint16_t productId,
                                                  std::optional<std::uint32_t> accessoryInstanceId, bool gamepad,
                                                  std::uint32_t interfaceInstance) {
    Shown shown;
    bool modeChanged = false;
    {
        std::lock_guard lock(mutex_);
        // Ends a switch still under way: its later steps find their run number out of date.
        ++switchRun_;
        // Compared before the assignment below, so the listener hears only of a real change of
        // mode.
        modeChanged = xinputMode_ != !accessoryInstanceId;
        xinputMode_ = !accessoryInstanceId;
        interfaceInstance_ = interfaceInstance;
        controller_ = makeControllerLocked(productId, accessoryInstanceId, gamepad);
        interface_ = gameInputInterface(productId, interfaceInstance, modelName_);
        shown = {controller_, interface_};
    }
    // mutex_ is free here, so the listener may call back into this object, to InXInputMode for
    // instance.
    if (modeChanged) notifyMode();
    return shown;
}

GameInputPresence::Shown GameInputPresence::Leave() {
    Shown gone;
    bool modeChanged = false;
    {
        std::lock_guard lock(mutex_);
        ++switchRun_;
        // A controller that has left counts as out of XInput mode, so leaving from that mode
        // notifies too.
        modeChanged = std::exchange(xinputMode_, false);
        gone = {std::exchange(controller_, nullptr), std::exchange(interface_, std::nullopt)};
    }
    if (modeChanged) notifyMode();
    return gone;
}

std::pair<std::shared_ptr<RawGameController>, std::uint64_t> GameInputPresence::BeginSwitch(
    std::uint16_t xinputProductId) {
    std::pair<std::shared_ptr<RawGameController>, std::uint64_t> begun;
    bool modeChanged = false;
    {
        std::lock_guard lock(mutex_);
        modeChanged = !std::exchange(xinputMode_, true);
        xinputProductId_ = xinputProductId;
        // Only the raw controller goes now; the interface stays in place until SwitchInterface
        // replaces it.
        begun = {std::exchange(controller_, nullptr), ++switchRun_};
    }
    if (modeChanged) notifyMode();
    return begun;
}

std::optional<std::pair<std::string, HidInterface>> GameInputPresence::SwitchInterface(std::uint64_t run) {
    std::lock_guard lock(mutex_);
    // A controller that has not entered shows no interface, so there is nothing to replace.
    if (run != switchRun_ || !interface_) return std::nullopt;
    // Taken before the new interface overwrites it, so the caller learns which one has gone.
    auto previousId = interface_->Id;
    interface_ = gameInputInterface(xinputProductId_, interfaceInstance_, modelName_);
    return std::pair{std::move(previousId), *interface_};
}

std::shared_ptr<RawGameController> GameInputPresence::FinishSwitch(std::uint64_t run) {
    std::lock_guard lock(mutex_);
    if (run != switchRun_) return nullptr;
    // An XInput controller is a gamepad whatever it shows in its own mode.
    controller_ = makeControllerLocked(xinputProductId_, std::nullopt, true);
    return controller_;
}

bool GameInputPresence::InXInputMode() const {
    std::lock_guard lock(mutex_);
    return xinputMode_;
}

std::vector<VibrationRecord> GameInputPresence::Vibrations() const {
    std::lock_guard lock(mutex_);
    return vibrations_.All();
}

void GameInputPresence::KeepLastVibrations(std::size_t count) {
    std::lock_guard lock(mutex_);
    vibrations_.KeepLast(count);
}

void GameInputPresence::SetVibrationListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    vibrationListener_ = std::move(listener);
}

void GameInputPresence::SetModeListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    modeListener_ = std::move(listener);
}

// After Leave or BeginSwitch, shown_ still equals the old controller's number, so the null test on
// controller_ is what refuses its vibrations until a new one is made.
void GameInputPresence::Record(std::uint64_t shown, const GamepadVibration& vibration) {
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        // A controller that has gone takes nothing, as the platform ignores it.
        if (!controller_ || shown != shown_) return;
        vibrations_.Add({clock_.deviceTime(), vibration});
        // Copied under the mutex so that it can be called without it; a listener replaced in the
        // meantime may still get this one call.
        listener = vibrationListener_;
    }
    if (listener) listener();
}

// Callers must have released mutex_, which is locked again here and is not recursive.
void GameInputPresence::notifyMode() const {
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        listener = modeListener_;
    }
    if (listener) listener();
}

}  // namespace Dravin::Simulator::Controllers
