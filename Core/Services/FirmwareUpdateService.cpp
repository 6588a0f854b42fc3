/*
 * Drives one firmware update at a time, from reservation to the controller's return. Reserve takes
 * running_, BeginUpdate records the controller and resets what the last update left, the library
 * host writes the package, and the return watch decides whether the controller came back as
 * expected; EndUpdate then frees running_. In between, Instance_OnDeviceRemoved and RefreshDevice
 * let the link follow a restarting controller to its new instance id. Calls may come from
 * different threads, so the ids and flags they share are atomics.
 */
#include "Core/Services/FirmwareUpdateService.h"

#include "Core/Architecture/Basic/JsStyleTimeout.h"
#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Event/Object.h"
#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Profile/CommandQueue.h"
#include "Core/Services/ProgressInfo.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Platform/Storage/StorageFile.h"

#include <fmt/format.h>

#include <exception>
#include <stdexcept>
#include <utility>

namespace Dravin::Services {

using Architecture::Logger::ExceptionText;
using Architecture::Logger::Log;
using Dfu::QB_ErrorCode;

namespace {

// Kept apart from running_ because it outlasts it: EndUpdate frees running_ at once, while this
// stays true until ClearUpdatingState runs.
std::atomic<bool> firmwareUpdateIsUpdating{false};

const char* firmwareUpdateBool(bool value) { return value ? "True" : "False"; }

const char* firmwareUpdateTypeName(Models::UpdateType type) {
    return type == Models::UpdateType::TripleUBoot ? "TripleUBoot" : "SingleUBoot";
}

std::string firmwareUpdateWithoutKey(std::string path) {
    constexpr std::string_view key = "_Key";
    constexpr std::string_view noKey = "_No_Key";
    // The search resumes behind the inserted text because "_No_Key" itself ends in "_Key";
    // resuming at the same place would match again without end. In "pad_Key.bin" the match at 3
    // gives "pad_No_Key.bin", and the next search starts at 10.
    for (auto at = path.find(key); at != std::string::npos; at = path.find(key, at + noKey.size())) {
        path.replace(at, key.size(), noKey);
    }
    return path;
}

// The proxy of a restarting controller is gone for a while: its progress is only missed.
Architecture::Async::Task<> firmwareUpdateProgressSent(Architecture::Async::Task<> sent) {
    std::exception_ptr failure;
    try {
        // The caller drops this coroutine's task, so a failed delivery has to end here as a
        // warning; nobody else would see it.
        co_await sent;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        Log::Warning(fmt::format("updateProgressChanged not delivered: {0}", ExceptionText::FullText(failure)));
}

}  // namespace

FirmwareUpdateService& FirmwareUpdateService::Instance() {
    // Never destroyed: the queue it listens to outlives every static, and an update's
    // thread may still report at exit.
    static auto* service = new FirmwareUpdateService();
    return *service;
}

bool FirmwareUpdateService::IsUpdating() { return firmwareUpdateIsUpdating; }

FirmwareUpdateService::FirmwareUpdateService() {
    FirmwareUpdateGip.OnProgressChange.Add([this](std::int32_t ret, std::int32_t progress, const std::string& msg) {
        FirmwareUpdateGip_OnProgressChange(ret, progress, msg);
    });
    // The link has moved to another arrival: its instance id is taken over so that its next
    // removal is again recognised as the updated controller's, and RefreshDevice stops offering
    // arrivals.
    FirmwareUpdateGip.OnDeviceRebound.Add([this](const std::shared_ptr<Platform::Accessory::D4XDevice>& device) {
        currentUpdatingInstanceId_ = device->InstanceId();
        currentUpdatingPid_ = device->HardwareProductId();
        watingForNextDeviceAppear_ = false;
    });
    // Arms the watch with a copy of awaited_. Without a closing reset nothing is armed, and
    // Outcome then answers false even after a successful write.
    FirmwareUpdateGip.OnClosingReset.Add(
        [this](const std::shared_ptr<Platform::Accessory::D4XDevice>& device) { return_.Arm(*device, awaited_); });
    Profile::CommandQueue::Instance().OnDeviceRemoved.Add(
        [this](std::uint32_t instanceId) { Instance_OnDeviceRemoved(instanceId); });
}

FirmwareUpdateService::Reservation FirmwareUpdateService::Reserve(std::uint32_t device) {
    bool idle = false;
    // Test and take are one atomic step, so of two simultaneous callers only one gets a
    // reservation. The flag is freed by ReservationDropped, or by EndUpdate once BeginUpdate has
    // used the reservation up.
    if (!running_.compare_exchange_strong(idle, true)) {
        Log::Warning(fmt::format("A firmware update is running already; the update of {0} is refused", device));
        return {};
    }
    return MakeReservation();
}

Architecture::Async::Task<bool> FirmwareUpdateService::Update(Reservation reservation,
                                                              std::shared_ptr<Platform::Accessory::D4XDevice> device,
                                                              std::string fwPath, Models::UpdateType updateType,
                                                              PackageVersion version) {
    // An empty reservation returns without EndUpdate, which would otherwise free the flag and
    // disarm the watch of the update that is really running.
    if (!BeginUpdate(reservation, device, std::move(version))) co_return false;
    auto updated = UpdateWithFirmwarePath(std::move(fwPath), true, false, updateType);
    bool answer = co_await updated;
    // A successful write is only half the answer. running_ stays taken while the return is
    // awaited, so no other update can be reserved for up to ReturnWatch::BoundMilliseconds more.
    if (answer) {
        auto back = return_.Outcome();
        answer = co_await back;
    }
    // Must follow the wait, since it disarms the watch and would turn a pending outcome into
    // false. A failed write gets here too, because UpdateWithFirmwarePath turns its exceptions
    // into false.
    EndUpdate();
    co_return answer;
}

Architecture::Async::Task<bool> FirmwareUpdateService::Update(Reservation reservation,
                                                              std::shared_ptr<Platform::Accessory::D4XDevice> device,
                                                              Platform::Storage::StorageFile file,
                                                              Models::UpdateType updateType) {
    // What the file holds is not known: the controller must come back running its application.
    if (!BeginUpdate(reservation, device, {})) co_return false;
    // Stands as the result when the file gives no data, so that case answers false without the
    // library being started.
    QB_ErrorCode result = QB_ErrorCode::QB_ERROR_NO_FIRMWARE;
    // A file that cannot be read is never made up for by the package the library held before.
    if (auto data = Dfu::FirmwareUpgrade_Gip::LoadPickedFile(file.Path())) {
        auto upgraded = FirmwareUpdateGip.UpdateWithFirmwareData(std::move(*data), updateType);
        result = co_await upgraded;
    }
    bool answer = result == QB_ErrorCode::QB_ERROR_SUCCESS;
    if (answer) {
        auto back = return_.Outcome();
        answer = co_await back;
    }
    EndUpdate();
    co_return answer;
}

bool FirmwareUpdateService::BeginUpdate(Reservation& reservation,
                                        const std::shared_ptr<Platform::Accessory::D4XDevice>& device,
                                        PackageVersion version) {
    if (!IsOwn(reservation)) return false;
    // Thrown before the reservation is used up, so the flag still belongs to the reservation and
    // not to EndUpdate.
    if (!device) throw std::invalid_argument("A firmware update needs a controller");
    // The flag stays taken until EndUpdate.
    UseUp(reservation);
    // The last update's clear must not end this one.
    Architecture::Basic::JsStyleTimeout::Clear(pendingClear_.exchange(0));
    // Covers a clear that was already starting when it was cancelled: it carries the older number,
    // say 4 against 5 now, and leaves the state set below alone.
    ++generation_;
    firmwareUpdateIsUpdating = true;
    currentUpdatingVid_ = device->HardwareVendorId();
    currentUpdatingPid_ = device->HardwareProductId();
    currentUpdatingInstanceId_ = device->InstanceId();
    awaited_ = std::move(version);
    // Drops the previous outcome too, so this update cannot read an earlier one's result. The
    // library host's leftovers are reset next, before it is given the new controller.
    return_.Disarm();
    Dfu::FirmwareUpgrade_Gip::ResetSendFailures();
    Dfu::FirmwareUpgrade_Gip::StopAwaiting();
    Dfu::FirmwareUpgrade_Gip::UpdateDevice(device);
    watingForNextDeviceAppear_ = false;
    return true;
}

void FirmwareUpdateService::EndUpdate() {
    // Nothing is written to the controller any more: no arrival is taken for it.
    Dfu::FirmwareUpgrade_Gip::StopAwaiting();
    // A closing reset after a failure is waited for by nobody.
    return_.Disarm();
    watingForNextDeviceAppear_ = false;
    // Read while running_ is still taken; afterwards a new update could already have raised the
    // number, and this clear would pass for that update's own.
    const std::uint64_t generation = generation_;
    pendingClear_ = Architecture::Basic::JsStyleTimeout::Set([this, generation] { ClearUpdatingState(generation); },
                                                             ClearDelayMilliseconds);
    // Freed last: the next update may begin from here on, and it must find the watch disarmed and
    // the pending clear stored where BeginUpdate can cancel it.
    running_ = false;
}

// Writes the package and retries at most once by calling itself. Failures of loading, of the
// library and of the result code meet in one catch, are logged and become false, so callers need
// no handling of their own.
Architecture::Async::Task<bool> FirmwareUpdateService::UpdateWithFirmwarePath(std::string fwPath, bool withKey,
                                                                              bool isRetry,
                                                                              Models::UpdateType updateType) {
    bool answer = false;
    std::exception_ptr failure;
    try {
        if (!withKey) fwPath = firmwareUpdateWithoutKey(std::move(fwPath));
        Log::Debug(fmt::format("UpdateWithFirmwarePath, withKey: {0}, UpdateType: {1}, fwPath: {2}",
                               firmwareUpdateBool(withKey), firmwareUpdateTypeName(updateType), fwPath));
        QB_ErrorCode result = QB_ErrorCode::QB_ERROR_NO_FIRMWARE;
        if (auto data = Dfu::FirmwareUpgrade_Gip::LoadFile(fwPath)) {
            auto upgraded = FirmwareUpdateGip.UpdateWithFirmwareData(std::move(*data), updateType);
            result = co_await upgraded;
        }
        // The first call has withKey true and isRetry false, so a key mismatch leads to a second
        // call with false and true. A mismatch there fails this test and goes on to the throw. The
        // retry logs its own failure; this call only passes its answer on.
        if (result == QB_ErrorCode::QB_ERROR_KEY_MISMATCH && withKey && !isRetry) {
            auto retried = UpdateWithFirmwarePath(fwPath, false, true, updateType);
            answer = co_await retried;
        } else if (result != QB_ErrorCode::QB_ERROR_SUCCESS) {
            throw std::runtime_error("升级失败：" + Dfu::ToString(result));
        } else {
            // The controller restarts into its new firmware: its queue and proxy go now. The
            // one reset, not the link's: a controller already back must keep its new proxy.
            if (const auto device = Dfu::FirmwareUpgrade_Gip::RestartedDevice()) {
                // This service hears the removal as well, while running_ is still taken. If the id
                // is the current one, it starts waiting for a return again, which EndUpdate stops.
                Profile::CommandQueue::Instance().RaiseDeviceRemoved(device->InstanceId());
            }
            Log::Debug("升级成功");
            answer = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::Error(fmt::format("升级失败:{0}", ExceptionText::FullText(failure)));
        answer = false;
    }
    Log::Debug("升级完成");
    co_return answer;
}

void FirmwareUpdateService::Instance_OnDeviceRemoved(std::uint32_t instanceId) {
    const bool updating = IsUpdating();
    Log::Debug(fmt::format("DeviceRemoved({0}), IsUpdating: {1}, currentUpdatingInstanceId: {2}", instanceId,
                           firmwareUpdateBool(updating), currentUpdatingInstanceId_.load()));
    // Done for every removal, updating or not, because the controller that left may be one that
    // RefreshDevice offered earlier.
    Dfu::FirmwareUpgrade_Gip::ForgetArrival(instanceId);
    // Only while the library runs is the controller expected back: after the update's end
    // nothing is written to it, so no arrival needs to be told apart from it.
    if (updating && running_ && instanceId == currentUpdatingInstanceId_) {
        watingForNextDeviceAppear_ = true;
        Log::Debug("set watingForNextDeviceAppear is true");
        Dfu::FirmwareUpgrade_Gip::AwaitReturn(instanceId);
    }
}

void FirmwareUpdateService::RefreshDevice(const std::shared_ptr<Platform::Accessory::D4XDevice>& device) {
    if (!device) return;
    const bool updating = IsUpdating();
    const bool waiting = watingForNextDeviceAppear_;
    const bool pidMatched = device->HardwareProductId() == currentUpdatingPid_;
    Log::Debug(fmt::format("RefreshDevice, IsUpdate: {0}, watingForNextDeviceAppear: {1}, isPidMatched: {2}",
                           firmwareUpdateBool(updating), firmwareUpdateBool(waiting), firmwareUpdateBool(pidMatched)));
    // The instance id is not compared, because a restarted controller arrives under a new one. The
    // current id changes only when the library reports the rebind.
    if (!updating || !waiting || !pidMatched || device->HardwareVendorId() != currentUpdatingVid_) return;
    // A controller of the same model may be another unit: the link moves only once the
    // arrival shows it is the controller back from its reset.
    Dfu::FirmwareUpgrade_Gip::OfferArrival(device);
}

void FirmwareUpdateService::VersionsRead(const Platform::Accessory::D4XDevice& device, std::string_view firmwareVersion,
                                         std::string_view dongleVersion) {
    // Passed on even when no update runs; a watch that is not armed ignores it.
    return_.VersionsRead(device, firmwareVersion, dongleVersion);
}

void FirmwareUpdateService::ClearUpdatingState(std::uint64_t generation) {
    // Runs when EndUpdate's timeout expires, and ends the updating state only if no later update
    // has begun or holds the flag.
    if (generation != generation_ || running_) return;
    firmwareUpdateIsUpdating = false;
    currentUpdatingPid_ = 0;
    currentUpdatingInstanceId_ = 0;
}

void FirmwareUpdateService::FirmwareUpdateGip_OnProgressChange(std::int32_t ret, std::int32_t progress,
                                                               const std::string& msg) {
    // Asked anew for each report, so after the link has moved the progress is addressed to the new
    // instance id.
    const auto device = Dfu::FirmwareUpgrade_Gip::Device();
    const std::string id = device ? std::to_string(device->InstanceId()) : std::string();
    // Not awaited, so the event below does not wait for the page's side. ProgressInfo holds its
    // own copy of the text, which the send can keep after this call returns.
    firmwareUpdateProgressSent(Architecture::Event::EventBus::SendAsync(
        "updateProgressChanged", Architecture::Event::Object(ProgressInfo{ret, progress, msg}), id));
    OnProgressChange.Raise(ret, progress, msg);
}

}  // namespace Dravin::Services
