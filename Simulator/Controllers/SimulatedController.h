#pragma once

#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/BootCode/Scheduler.h"
#include "Simulator/Controllers/ControllerFaults.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/ControllerState.h"
#include "Simulator/Controllers/FirmwareLink.h"
#include "Simulator/Controllers/GameInputPresence.h"
#include "Simulator/Controllers/KeptMessage.h"
#include "Simulator/Controllers/MessageRecord.h"
#include "Simulator/Controllers/ReceivedStep.h"
#include "Simulator/Controllers/RecordHistory.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace Dravin::Simulator::Controllers {

// One simulated controller behind the accessory stand-in. It answers the host on its
// scheduler (its own event thread, or the test's pump), never inside the send, in the
// order it received the messages. Each connection gets a new device object; an object of
// an earlier connection stays stale.
class SimulatedController final : public std::enable_shared_from_this<SimulatedController> {
public:
    // `scheduler` must outlive the controller's connections (the simulator owns both).
    SimulatedController(const ControllerModel& model, BootCode::Scheduler& scheduler);

    const ControllerModel& Model() const { return model_; }

    // The ids and views the next connection reports.
    void SetProductId(std::uint16_t productId);
    void SetViews(Platform::Accessory::GameControllerViews views);
    // The product id it shows in XInput mode: its own setting, else its model's, else its
    // own product id.
    void SetXInputProductId(std::uint16_t productId);
    std::uint16_t XInputProductId() const;

    // What the platform's game input shows of it; the simulator drives it.
    GameInputPresence& GameInput() const { return *gameInput_; }
    bool InXInputMode() const { return gameInput_->InXInputMode(); }
    // The vibrations set through its raw game controllers while they were shown, in order:
    // every one, or the last ones its game input keeps.
    std::vector<VibrationRecord> Vibrations() const { return gameInput_->Vibrations(); }

    // A new device object for a new connection under `instanceId`.
    std::shared_ptr<Platform::Accessory::D4XDevice> Connect(std::uint32_t instanceId);
    // The device object of the connection that ends, or null when not connected.
    std::shared_ptr<Platform::Accessory::D4XDevice> Disconnect();
    std::shared_ptr<Platform::Accessory::D4XDevice> Device() const;

    void SetFaults(const ControllerFaults& faults);
    // Called after each change of state, connection or counters, on the changing thread,
    // outside the controller's lock.
    void SetChangeListener(std::function<void()> listener);
    // Changes the state as the controller itself would, without telling the host.
    void Update(const std::function<void(ControllerState&)>& change);
    ControllerState State() const;
    // The messages received, oldest first: every one, or the last `KeepLastReceived` ones.
    std::vector<MessageRecord> Received() const;
    // The last `count` messages of those kept, oldest first.
    std::vector<MessageRecord> LastReceived(std::size_t count) const;
    // Calls `visit` with each of the last `count` messages kept, oldest first, without copying
    // them: under the controller's lock, so `visit` must not call the controller.
    void ForLastReceived(std::size_t count, const std::function<void(const KeptMessage&)>& visit) const;
    // Every message received, kept or not.
    std::size_t ReceivedCount() const;
    // From now on only the last `count` messages received (at least one) are kept.
    void KeepLastReceived(std::size_t count);
    // Answers handed to the scheduler, repeats included.
    std::size_t AnswersSent() const;

    // An edit on the controller: memory changes, then the change notice goes out.
    void EditMemory(std::uint8_t slot, std::uint16_t offset, std::span<const std::uint8_t> data);
    // A selection made on the controller: the slot changes, then "0F 30" goes out.
    void SelectOnController(std::uint8_t slot);
    // Steps taken one after another, each once: the next one waits for a message that
    // begins with its bytes, and one message starts at most one step. The step runs on the
    // controller's scheduler, never inside the send. Replaces any earlier steps.
    void SetReceivedSteps(std::vector<ReceivedStep> steps);
    // Any message of the controller's own (busy "06 01", "0E", "F4" ...), unpadded.
    void Emit(std::vector<std::uint8_t> message, std::chrono::milliseconds delay = {});

    // Input reports on a fixed schedule, one every `period` (1 ms at least): 60-byte E0
    // reports, or 32-byte ones of old firmware; until stopped or disconnected. Nothing while
    // not connected. A report time that passes while the controller's thread is held up (its
    // handler has not returned) is missed: counted, never made up later.
    void StartInputReports(std::chrono::nanoseconds period, bool oldFirmware = false);
    // Input reports as fast as the host takes them: each right after the previous one was
    // handed over. Under pump mode they all run in one advance, until a handler stops them.
    void StartUnpacedInputReports(bool oldFirmware = false);
    void StopInputReports();
    // Report times of the paced reports that passed while the thread was held up.
    std::uint64_t MissedInputReports() const;
    // Input reports handed over while someone listened to the device's messages.
    std::uint64_t HeardInputReports() const;

    // Firmware-link messages (type 15, starting with F0) go to `port` instead of the profile
    // protocol, recorded first and handed over on the sending thread outside the lock; the
    // port answers through Emit. Null hands them back to the profile protocol. The port is the
    // controller's boot code until replaced.
    using LinkPort = std::function<void(std::span<const std::uint8_t> message)>;
    void SetFirmwareLinkPort(LinkPort port);
    // The boot code for the ids of the next connection.
    std::shared_ptr<FirmwareLink> Firmware() const;
    // A boot code that takes only packages without a key (firmware key 0) and refuses its own
    // keyed package, for this product id and every later one; false gives back the keys of
    // FirmwareKeysFor.
    void SetKeylessBootCode(bool keyless);
    // Back from a reset before the upgrade result was asked for: only the firmware link
    // answers, no input reports.
    bool InBootMode() const;
    // Boot mode as it shows: the current connection's, or while the controller is away after a
    // reset (or unplugged before it came back) the one the next connection comes up in.
    bool ShowsBootMode() const;
    // The next connection comes up in boot mode, as after an update left half-way.
    void StartInBootMode();
    // Firmware-link messages received over the current connection, or the last one when not
    // connected.
    std::size_t LinkMessagesThisConnection() const;
    // Away for a reset, to come back on its own: an unplug meanwhile keeps it away.
    bool AwayForReset() const;
    // Hears the boot code's reset, after the controller has gone: the device object of the
    // connection that ended (null when it was not connected) and how long the controller is
    // away. The next connection comes back in boot mode, or in application mode with the
    // version in its flash.
    using ResetListener =
        std::function<void(std::shared_ptr<Platform::Accessory::D4XDevice> device, std::chrono::milliseconds downtime)>;
    void SetResetListener(ResetListener listener);

    // The stand-in's calls, through the device object of connection `connection`.
    void Send(std::uint64_t connection, std::span<const std::uint8_t> data, std::uint8_t messageType);
    Platform::Accessory::GameControllerVersionInfo ReadVersion(std::uint64_t connection, bool firmware) const;

private:
    // The work of Connect and Send, before the listener hears of it.
    std::shared_ptr<Platform::Accessory::D4XDevice> openConnection(std::uint32_t instanceId);
    // The port that takes this message, if any.
    LinkPort receive(std::uint64_t connection, std::span<const std::uint8_t> data, std::uint8_t messageType);
    void checkConnectionLocked(std::uint64_t connection) const;
    std::shared_ptr<FirmwareLink> makeFirmwareLink(std::uint16_t productId);
    void bootCodeRestarted(bool afterResult);
    // Applies a reset the controller comes back from.
    void returnFromResetLocked();
    void notifyChange() const;
    // Schedules the next step when `message` begins with its bytes.
    void takeStepLocked(const std::vector<std::uint8_t>& message);
    void runStep(const ReceivedStep& step);
    // Posts under the lock, so messages go out in the order they were made.
    void deliverLocked(std::vector<std::uint8_t> message, std::chrono::milliseconds delay);
    // The boot code sends its frames on the controller's own thread as it handles the host's
    // frames, in their turn among the answers posted: handed over at once, they keep it.
    void answerFromLink(const std::vector<std::uint8_t>& message);
    // Raises `message` on this thread while connection `connection` lasts.
    void handOver(std::uint64_t connection, const std::vector<std::uint8_t>& message);
    void startInputReports(std::chrono::nanoseconds period, bool paced, bool oldFirmware);
    void sendInputReport(std::uint64_t run);
    void postInputReportLocked(std::uint64_t run);
    std::vector<std::uint8_t> inputReportLocked() const;

    const ControllerModel& model_;
    BootCode::Scheduler& scheduler_;

    mutable std::mutex mutex_;
    ControllerState state_;
    ControllerFaults faults_;
    RecordHistory<KeptMessage> received_;
    std::size_t answersSent_ = 0;
    std::uint16_t productId_;
    std::optional<std::uint16_t> xinputProductId_;
    Platform::Accessory::GameControllerViews views_{.Gamepad = true};
    std::uint64_t connection_ = 0;
    bool connected_ = false;
    std::weak_ptr<Platform::Accessory::D4XDevice> device_;
    std::function<void()> changeListener_;
    // Before the link, which the constructor makes with it.
    bool keylessBootCode_ = false;
    LinkPort linkPort_;
    std::shared_ptr<FirmwareLink> firmwareLink_;
    ResetListener resetListener_;
    bool bootMode_ = false;
    // Set by a reset, or StartInBootMode, until the next connection: whether it comes up in
    // boot mode.
    std::optional<bool> returnInBootMode_;
    bool awayForReset_ = false;
    std::size_t linkMessagesThisConnection_ = 0;
    std::vector<ReceivedStep> steps_;
    std::size_t nextStep_ = 0;
    // Input reports: which run is current, its pace and form, the frame counter. A paced run
    // counts its report times on the scheduler's clock from its start.
    std::uint64_t reports_ = 0;
    bool pacedReports_ = true;
    std::chrono::nanoseconds reportPeriod_{0};
    std::chrono::nanoseconds nextReportAt_{0};
    bool oldFirmwareReports_ = false;
    std::uint32_t frame_ = 0;
    std::uint64_t missedReports_ = 0;
    std::uint64_t heardReports_ = 0;
    // Its own lock; its mode listener calls notifyChange.
    std::shared_ptr<GameInputPresence> gameInput_;
};

}  // namespace Dravin::Simulator::Controllers
