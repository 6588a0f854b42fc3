/*
 * Plays one game controller in software: it takes the host's messages, answers them, sends input
 * reports and restarts through its boot code. Messages come in through a ConnectionLink whose
 * connection number must be the current one; receive records them and passes them to
 * CommandResponder or to the firmware link port. Everything sent back ends in handOver, which
 * raises the device's event. mutex_ guards the shared state: methods ending in Locked expect it
 * held, while listeners, the port and the event are called with it released. Connect has to come
 * before answers or reports can flow.
 */
#include "Simulator/Controllers/SimulatedController.h"

#include "Platform/Accessory/D4XDeviceException.h"
#include "Simulator/Controllers/CommandResponder.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Dravin::Simulator::Controllers {

using Platform::Accessory::D4XDevice;
using Platform::Accessory::D4XDeviceException;
using Platform::Accessory::GameControllerVersionInfo;

namespace {

// One connection's device link: it names its connection, so a stale object is told apart.
class ConnectionLink final : public Platform::Accessory::ID4XDeviceLink {
public:
    // Owns the controller, so a device that keeps its link keeps the controller too. The
    // controller holds its device only weakly, which avoids a cycle.
    ConnectionLink(std::shared_ptr<SimulatedController> controller, std::uint64_t connection)
        : controller_(std::move(controller)), connection_(connection) {}

    void SendMessage(std::span<const std::uint8_t> data, std::uint8_t messageType) override {
        controller_->Send(connection_, data, messageType);
    }
    GameControllerVersionInfo FirmwareVersionInfo() const override {
        return controller_->ReadVersion(connection_, true);
    }
    GameControllerVersionInfo HardwareVersionInfo() const override {
        return controller_->ReadVersion(connection_, false);
    }

private:
    std::shared_ptr<SimulatedController> controller_;
    std::uint64_t connection_;
};

constexpr std::size_t oldReportLength = 32;
constexpr std::uint8_t inputReport = 0xE0;
constexpr std::uint8_t firmwareLinkType = 15;
constexpr std::uint8_t firmwareLinkFrame = 0xF0;

// An old report is told by its length alone, whatever its first byte; a current one needs the full
// message length as well as the first byte. The length is tested before message[0] is read.
bool isInputReport(const std::vector<std::uint8_t>& message) {
    return message.size() == oldReportLength ||
           (message.size() == D4XDevice::MessageLength && message[0] == inputReport);
}

// Stores the low byte first: -32000 is 0x8300 in two's complement and becomes 0x00, 0x83.
void putStick(std::vector<std::uint8_t>& report, std::size_t at, std::int16_t value) {
    report[at] = static_cast<std::uint8_t>(value & 0xFF);
    report[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

SimulatedController::SimulatedController(const ControllerModel& model, BootCode::Scheduler& scheduler)
    : model_(model),
      scheduler_(scheduler),
      state_(model),
      productId_(model.ProductId),
      linkPort_([this](std::span<const std::uint8_t> message) { Firmware()->Receive(message); }),
      firmwareLink_(makeFirmwareLink(model.ProductId)),
      gameInput_(std::make_shared<GameInputPresence>(model.Name, scheduler)) {
    // A mode change of the game input counts as a change of the controller, so the change listener
    // hears of it too.
    gameInput_->SetModeListener([this] { notifyChange(); });
}

// Takes no lock itself, because SetProductId calls it with mutex_ held.
std::shared_ptr<FirmwareLink> SimulatedController::makeFirmwareLink(std::uint16_t productId) {
    // The link lives no longer than the controller, and its jobs no longer than the link.
    return FirmwareLink::Create(
        FirmwareLinkConfigFor(productId, keylessBootCode_), scheduler_,
        [this](std::vector<std::uint8_t> message) { answerFromLink(message); },
        [this](bool afterResult) {
            // The boot code answers the reset frame before it restarts; the controller leaves in
            // a job behind that answer rather than dropping it.
            scheduler_.post(std::chrono::milliseconds{0}, [weak = weak_from_this(), afterResult] {
                if (auto self = weak.lock()) self->bootCodeRestarted(afterResult);
            });
        });
}

// Setting the id it already has keeps the firmware link and what was flashed through it. A device
// already connected keeps the id it was opened with; a new id shows from the next Connect.
void SimulatedController::SetProductId(std::uint16_t productId) {
    std::lock_guard lock(mutex_);
    // Another mode is another boot code: a dongle's is not the controller's.
    if (productId != productId_) firmwareLink_ = makeFirmwareLink(productId);
    productId_ = productId;
}

void SimulatedController::SetXInputProductId(std::uint16_t productId) {
    std::lock_guard lock(mutex_);
    xinputProductId_ = productId;
}

std::uint16_t SimulatedController::XInputProductId() const {
    std::lock_guard lock(mutex_);
    // An id set for this controller goes first, then the model's, where 0 means it has none, and
    // last the normal product id.
    if (xinputProductId_) return *xinputProductId_;
    return model_.XInputProductId != 0 ? model_.XInputProductId : productId_;
}

std::shared_ptr<FirmwareLink> SimulatedController::Firmware() const {
    std::lock_guard lock(mutex_);
    return firmwareLink_;
}

void SimulatedController::SetKeylessBootCode(bool keyless) {
    std::lock_guard lock(mutex_);
    keylessBootCode_ = keyless;
    // Changes the keys of the present link in place; the stored choice serves links that
    // SetProductId makes later.
    firmwareLink_->Boot().setAcceptedKeys(FirmwareKeysFor(productId_, keyless));
}

bool SimulatedController::InBootMode() const {
    std::lock_guard lock(mutex_);
    return bootMode_;
}

bool SimulatedController::ShowsBootMode() const {
    std::lock_guard lock(mutex_);
    // While disconnected, bootMode_ still tells of the last connection, so a pending return goes
    // first. After a reset into the boot code this is already true, while InBootMode stays false
    // until the next Connect.
    return connected_ ? bootMode_ : returnInBootMode_.value_or(bootMode_);
}

void SimulatedController::StartInBootMode() {
    std::lock_guard lock(mutex_);
    // A pending return like the one a reset leaves: openConnection takes it up, and a connection
    // already open is not touched.
    returnInBootMode_ = true;
}

std::size_t SimulatedController::LinkMessagesThisConnection() const {
    std::lock_guard lock(mutex_);
    return linkMessagesThisConnection_;
}

bool SimulatedController::AwayForReset() const {
    std::lock_guard lock(mutex_);
    return awayForReset_;
}

void SimulatedController::SetResetListener(ResetListener listener) {
    std::lock_guard lock(mutex_);
    resetListener_ = std::move(listener);
}

// With afterResult the controller comes back in its normal firmware, without it in boot mode. The
// state changes under one lock, so no other thread sees the controller half gone. The listeners
// follow after the lock, which notifyChange takes again.
void SimulatedController::bootCodeRestarted(bool afterResult) {
    std::shared_ptr<D4XDevice> device;
    ResetListener listener;
    std::chrono::milliseconds downtime{};
    {
        std::lock_guard lock(mutex_);
        returnInBootMode_ = !afterResult;
        // The restart arrives as a posted job, so an unplug may have come first. The listener then
        // gets a null device, and the controller is not marked as away.
        if (connected_) device = device_.lock();
        awayForReset_ = connected_;
        connected_ = false;
        // Makes the current run of input reports stale, so that its waiting job ends without
        // posting another.
        ++reports_;
        // The reset invalidates the connection's handle at once, not only once the
        // controller is back.
        ++connection_;
        listener = resetListener_;
        downtime = state_.ResetDowntime;
    }
    notifyChange();
    if (listener) listener(std::move(device), downtime);
}

void SimulatedController::returnFromResetLocked() {
    // Needs a value in returnInBootMode_, which openConnection checks beforehand. The exchange
    // empties it, so one reset is applied to one connection only.
    bootMode_ = *std::exchange(returnInBootMode_, std::nullopt);
    // No version in the flash (an image of another tool): the controller keeps its old one. A
    // dongle's package updates the dongle, not the controller behind it.
    if (!bootMode_) {
        auto& digits = UpdatesDongle(productId_) ? state_.DongleDigits : state_.FirmwareDigits;
        if (auto version = firmwareLink_->FlashedVersion()) digits = std::move(*version);
    }
    firmwareLink_->Boot().reappear();
}

void SimulatedController::SetViews(Platform::Accessory::GameControllerViews views) {
    std::lock_guard lock(mutex_);
    views_ = views;
}

std::shared_ptr<D4XDevice> SimulatedController::Connect(std::uint32_t instanceId) {
    auto device = openConnection(instanceId);
    notifyChange();
    return device;
}

std::shared_ptr<D4XDevice> SimulatedController::openConnection(std::uint32_t instanceId) {
    std::lock_guard lock(mutex_);
    // A reset or StartInBootMode takes effect here, not when it was asked for.
    if (returnInBootMode_) returnFromResetLocked();
    awayForReset_ = false;
    // Raised before the link is made: the new link carries the current number, and those of
    // earlier connections are refused from now on.
    ++connection_;
    connected_ = true;
    linkMessagesThisConnection_ = 0;
    auto device =
        std::make_shared<D4XDevice>(Platform::Accessory::D4XDeviceIdentity{.InstanceId = instanceId,
                                                                           .HardwareVendorId = SimulatedVendorId,
                                                                           .HardwareProductId = productId_,
                                                                           .Views = views_},
                                    std::make_shared<ConnectionLink>(shared_from_this(), connection_));
    // Held weakly, so the device lives only as long as others hold it. Device and handOver can
    // therefore find null although connected_ is true.
    device_ = device;
    return device;
}

std::shared_ptr<D4XDevice> SimulatedController::Disconnect() {
    std::shared_ptr<D4XDevice> device;
    {
        std::lock_guard lock(mutex_);
        // Cleared before the early return, since a controller away for a reset is not connected
        // and an unplug must still end that state.
        awayForReset_ = false;
        if (!connected_) return nullptr;
        connected_ = false;
        ++reports_;
        device = device_.lock();
    }
    notifyChange();
    return device;
}

std::shared_ptr<D4XDevice> SimulatedController::Device() const {
    std::lock_guard lock(mutex_);
    return connected_ ? device_.lock() : nullptr;
}

void SimulatedController::SetFaults(const ControllerFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

void SimulatedController::SetChangeListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    changeListener_ = std::move(listener);
}

void SimulatedController::Update(const std::function<void(ControllerState&)>& change) {
    {
        std::lock_guard lock(mutex_);
        // Runs with mutex_ held: the change should work on the state it is given and not call back
        // into the controller.
        change(state_);
    }
    notifyChange();
}

ControllerState SimulatedController::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::vector<MessageRecord> SimulatedController::Received() const {
    // The largest possible count asks for everything still kept; after KeepLastReceived that can
    // be less than everything received.
    return LastReceived(std::numeric_limits<std::size_t>::max());
}

std::vector<MessageRecord> SimulatedController::LastReceived(std::size_t count) const {
    std::vector<MessageRecord> last;
    ForLastReceived(count, [&last](const KeptMessage& message) { last.push_back(message.Record()); });
    return last;
}

void SimulatedController::ForLastReceived(std::size_t count,
                                          const std::function<void(const KeptMessage&)>& visit) const {
    std::lock_guard lock(mutex_);
    // Visits the messages in place with mutex_ held, so visit must not call back into the
    // controller. LastReceived uses it to copy them out.
    received_.ForLast(count, visit);
}

std::size_t SimulatedController::ReceivedCount() const {
    std::lock_guard lock(mutex_);
    return received_.Total();
}

void SimulatedController::KeepLastReceived(std::size_t count) {
    std::lock_guard lock(mutex_);
    received_.KeepLast(count);
}

std::size_t SimulatedController::AnswersSent() const {
    std::lock_guard lock(mutex_);
    return answersSent_;
}

void SimulatedController::EditMemory(std::uint8_t slot, std::uint16_t offset, std::span<const std::uint8_t> data) {
    {
        std::lock_guard lock(mutex_);
        state_.Memory.Write(slot, offset, data);
        const auto length = static_cast<std::uint16_t>(data.size());
        // Tells the host what changed: the slot, then offset and length, each with its high byte
        // first. Ten bytes at offset 0x0123 of slot 2 give 0F 02 01 23 00 0A. Without a connection
        // the memory still changes and the notice is dropped.
        deliverLocked(CommandResponder::Padded(
                          {0x0F, slot, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset & 0xFF),
                           static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)}),
                      {});
    }
    notifyChange();
}

void SimulatedController::SelectOnController(std::uint8_t slot) {
    {
        std::lock_guard lock(mutex_);
        state_.SelectedSlot = slot;
        deliverLocked(CommandResponder::Padded({0x0F, 0x30}), {});
    }
    notifyChange();
}

void SimulatedController::SetReceivedSteps(std::vector<ReceivedStep> steps) {
    std::lock_guard lock(mutex_);
    steps_ = std::move(steps);
    // New steps start from the first, however far the old ones had come.
    nextStep_ = 0;
}

void SimulatedController::takeStepLocked(const std::vector<std::uint8_t>& message) {
    // Steps are taken strictly in order and at most one for a message: only the next step's bytes
    // are compared, with the start of the message. If the first step waits for A and the second
    // for B, a B that comes first does nothing. A step with no bytes matches any message.
    if (nextStep_ >= steps_.size()) return;
    const auto& step = steps_[nextStep_];
    if (step.Message.size() > message.size() ||
        !std::equal(step.Message.begin(), step.Message.end(), message.begin())) {
        return;
    }
    ++nextStep_;
    // Posted even without a delay, because mutex_ is held here and runStep's methods take it
    // themselves. The job has its own copy of the step, as SetReceivedSteps may replace the list
    // before it runs.
    scheduler_.post(step.Delay, [weak = weak_from_this(), step] {
        if (auto self = weak.lock()) self->runStep(step);
    });
}

void SimulatedController::runStep(const ReceivedStep& step) {
    if (step.Edit) {
        EditMemory(step.Edit->Slot, step.Edit->Offset, step.Edit->Bytes);
    } else {
        SelectOnController(step.Select);
    }
}

void SimulatedController::Emit(std::vector<std::uint8_t> message, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    deliverLocked(std::move(message), delay);
}

void SimulatedController::StartInputReports(std::chrono::nanoseconds period, bool oldFirmware) {
    // The lower bound also keeps the period from being zero, by which sendInputReport divides.
    startInputReports(std::max<std::chrono::nanoseconds>(period, std::chrono::milliseconds{1}), true, oldFirmware);
}

void SimulatedController::StartUnpacedInputReports(bool oldFirmware) { startInputReports({}, false, oldFirmware); }

void SimulatedController::startInputReports(std::chrono::nanoseconds period, bool paced, bool oldFirmware) {
    std::lock_guard lock(mutex_);
    // A start without a connection or in boot mode is dropped, not made up for at the next
    // Connect.
    if (!connected_ || bootMode_) return;
    // Numbers this run. A new start, a stop, an unplug and a reset each raise reports_, so a job
    // left from an earlier run sees another number and ends its chain.
    const auto run = ++reports_;
    pacedReports_ = paced;
    reportPeriod_ = period;
    oldFirmwareReports_ = oldFirmware;
    nextReportAt_ = scheduler_.deviceTime() + period;
    postInputReportLocked(run);
}

void SimulatedController::StopInputReports() {
    std::lock_guard lock(mutex_);
    ++reports_;
}

std::uint64_t SimulatedController::HeardInputReports() const {
    std::lock_guard lock(mutex_);
    return heardReports_;
}

std::uint64_t SimulatedController::MissedInputReports() const {
    std::lock_guard lock(mutex_);
    return missedReports_;
}

void SimulatedController::sendInputReport(std::uint64_t run) {
    std::lock_guard lock(mutex_);
    if (run != reports_ || !connected_) return;
    ++frame_;
    deliverLocked(inputReportLocked(), {});
    if (pacedReports_) {
        // This report was due at nextReportAt_; the times that passed since while the thread
        // was held up are lost, and the schedule goes on from the next one to come.
        const auto late = scheduler_.deviceTime() - nextReportAt_;
        // Counts the whole periods lost. With a period of 4 ms and a job 9 ms late, passed is 2:
        // two reports are missed, and the next is due 12 ms after this one was, 3 ms from now. A
        // job less than one period late loses none and keeps the rhythm.
        const auto passed = late >= reportPeriod_ ? late / reportPeriod_ : 0;
        missedReports_ += static_cast<std::uint64_t>(passed);
        nextReportAt_ += (passed + 1) * reportPeriod_;
    }
    postInputReportLocked(run);
}

void SimulatedController::postInputReportLocked(std::uint64_t run) {
    auto job = [weak = weak_from_this(), run] {
        if (auto self = weak.lock()) self->sendInputReport(run);
    };
    // Unpaced: behind the report just posted, so it goes once that one is handed over.
    if (pacedReports_) {
        scheduler_.postAt(nextReportAt_, std::move(job));
    } else {
        scheduler_.post({}, std::move(job));
    }
}

std::vector<std::uint8_t> SimulatedController::inputReportLocked() const {
    // The left stick sweeps to and fro so that the page sees it move.
    const auto sweep = static_cast<int>(frame_ % 64);
    // Goes from 0 up to 31 and back to 0 in 64 frames; frames 31 and 32 both give 31, so there is
    // no jump at the turn.
    const int swing = sweep < 32 ? sweep : 63 - sweep;
    if (oldFirmwareReports_) {
        std::vector<std::uint8_t> report(oldReportLength, 0);
        // Ranges from -16 * 2000 = -32000 to 15 * 2000 = 30000, which fits in 16 bits.
        putStick(report, 6, static_cast<std::int16_t>((swing - 16) * 2000));
        return report;
    }
    auto report = CommandResponder::Padded({inputReport});
    for (const std::size_t stick : {1u, 2u, 3u, 4u, 47u, 48u, 49u, 50u}) report[stick] = 128;
    // Moves between 64 and 64 + 31 * 4 = 188, around the 128 that the other stick bytes keep.
    // Bytes 1 and 47 carry the same value.
    report[1] = report[47] = static_cast<std::uint8_t>(64 + swing * 4);
    // Taken from the state for each report, so a calibration change shows in the next one.
    report[26] = state_.Calibration.Mode;
    report[27] = state_.Calibration.Status;
    report[29] = 100;
    return report;
}

void SimulatedController::SetFirmwareLinkPort(LinkPort port) {
    std::lock_guard lock(mutex_);
    linkPort_ = std::move(port);
}

void SimulatedController::Send(std::uint64_t connection, std::span<const std::uint8_t> data, std::uint8_t messageType) {
    // receive returns the port instead of calling it, so that it runs with mutex_ released: a link
    // that answers at once comes back through answerFromLink, which locks again. A refused message
    // throws here and no change is reported.
    if (const auto port = receive(connection, data, messageType)) port(data);
    notifyChange();
}

SimulatedController::LinkPort SimulatedController::receive(std::uint64_t connection, std::span<const std::uint8_t> data,
                                                           std::uint8_t messageType) {
    std::lock_guard lock(mutex_);
    // A stale or closed connection and an injected send failure both throw before the message is
    // recorded, so it is not counted and triggers no step.
    checkConnectionLocked(connection);
    switch (faults_.SendFails) {
    case SendFailure::None:
        break;
    case SendFailure::NotConnected:
        throw D4XDeviceException::NotConnected();
    case SendFailure::InvalidHandle:
        throw D4XDeviceException::InvalidHandle();
    case SendFailure::Other:
        throw std::runtime_error("SendMessage: the simulated controller refused the message (injected fault)");
    }
    received_.Add(KeptMessage(data, messageType, std::chrono::steady_clock::now(), std::this_thread::get_id()));
    std::vector<std::uint8_t> bytes(data.begin(), data.end());
    // Done before the message is sorted, so firmware link messages and those arriving in boot mode
    // can trigger steps too.
    takeStepLocked(bytes);
    if (messageType == firmwareLinkType && !bytes.empty() && bytes.front() == firmwareLinkFrame) {
        ++linkMessagesThisConnection_;
        // With no port set, the message is counted all the same and goes on to the ordinary
        // handling below.
        if (linkPort_) return linkPort_;
    }
    // In boot mode the other messages are recorded and then left unanswered.
    if (bootMode_) return {};

    CommandReaction reaction;
    if (faults_.Busy) {
        // Reacts on a copy, so the command changes nothing; the reaction only shows whether an
        // answer is due. If so, the busy answer takes its place.
        auto untouched = state_;
        reaction = CommandResponder::React(untouched, bytes, messageType);
        if (reaction.Answer) reaction.Answer = CommandResponder::Padded({0x06, 0x01});
        reaction.Notices.clear();
    } else {
        reaction = CommandResponder::React(state_, bytes, messageType);
        const auto& overlong = faults_.OverlongAnswerTo;
        // Empty bytes in OverlongAnswerTo switch this fault off; otherwise the message has to
        // begin with them. Where no overlong answer can be made, the normal one stays.
        if (reaction.Answer && !overlong.empty() && bytes.size() >= overlong.size() &&
            std::equal(overlong.begin(), overlong.end(), bytes.begin())) {
            if (auto longer = CommandResponder::OverlongReadAnswer(state_, bytes, messageType)) {
                reaction.Answer = std::move(longer);
            }
        }
    }
    if (reaction.Answer && !faults_.NeverAnswer) {
        auto answer = std::move(*reaction.Answer);
        // Cuts the answer or fills it with zeros to the set length; notices keep their own.
        answer.resize(faults_.AnswerLength, 0);
        if (faults_.AnswerTwice) {
            deliverLocked(answer, faults_.AnswerDelay);
            // With a delay of 20 ms and a repeat after 50 ms, the two are due at 20 ms and 70 ms.
            // answersSent_ counts answers when they are posted, even if the connection ends before
            // they are handed over.
            deliverLocked(answer, faults_.AnswerDelay + faults_.RepeatAfter);
            answersSent_ += 2;
        } else {
            deliverLocked(std::move(answer), faults_.AnswerDelay);
            ++answersSent_;
        }
    }
    // Sent under NeverAnswer too, which holds back only the answer. Posted after it with the same
    // delay.
    for (auto& notice : reaction.Notices) deliverLocked(std::move(notice), faults_.AnswerDelay);
    return {};
}

GameControllerVersionInfo SimulatedController::ReadVersion(std::uint64_t connection, bool firmware) const {
    std::lock_guard lock(mutex_);
    checkConnectionLocked(connection);
    if (faults_.VersionReadFails) {
        throw std::runtime_error("The simulated controller did not answer the version read (injected fault)");
    }
    return firmware ? state_.FirmwareVersion() : state_.HardwareVersion;
}

// Must be called without mutex_. The listener is copied under the lock and called after it, so it
// can read the controller; a call already begun may still run after SetChangeListener has replaced
// it.
void SimulatedController::notifyChange() const {
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        listener = changeListener_;
    }
    if (listener) listener();
}

void SimulatedController::checkConnectionLocked(std::uint64_t connection) const {
    // The number is checked first: after a reset, which raises it, an old link gets InvalidHandle.
    // An unplug leaves the number alone, so its link gets NotConnected until the next Connect.
    if (connection != connection_) throw D4XDeviceException::InvalidHandle();
    if (!connected_) throw D4XDeviceException::NotConnected();
}

void SimulatedController::deliverLocked(std::vector<std::uint8_t> message, std::chrono::milliseconds delay) {
    if (!connected_) return;
    // Remembers the connection of this moment, so that a message delayed past an unplug and a new
    // plug is dropped in handOver and does not reach the new device.
    scheduler_.post(delay, [weak = weak_from_this(), connection = connection_, message = std::move(message)] {
        if (auto self = weak.lock()) self->handOver(connection, message);
    });
}

void SimulatedController::answerFromLink(const std::vector<std::uint8_t>& message) {
    std::uint64_t connection = 0;
    {
        std::lock_guard lock(mutex_);
        // A link answer belongs to the connection current when it is given. The lock is released
        // before handOver, which takes it again.
        connection = connection_;
    }
    handOver(connection, message);
}

void SimulatedController::handOver(std::uint64_t connection, const std::vector<std::uint8_t>& message) {
    std::shared_ptr<D4XDevice> device;
    {
        std::lock_guard lock(mutex_);
        if (connection != connection_ || !connected_) return;
        device = device_.lock();
        // Counted with the connection check, so a dump written at the unplug holds every
        // report handed over before it.
        if (device && isInputReport(message) && device->MessageBReceived.HasHandlers()) ++heardReports_;
    }
    // Raised without the lock, so a handler can send a message from inside the event; the local
    // pointer keeps the device alive meanwhile.
    if (device) device->MessageBReceived.Raise(device, message);
}

}  // namespace Dravin::Simulator::Controllers
