#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Core/Devices/IFirmwareUpdater.h"
#include "Core/Dfu/FirmwareUpgrade_Gip.h"
#include "Core/Models/UpdateType.h"
#include "Core/Services/ReturnWatch.h"
#include "Platform/Storage/StorageFile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Services {

// Firmware updates of the connected controllers: a proxy hands over its controller and a
// package; the service drives the library host, follows the controller while it restarts
// under a new instance id, and passes the library's progress to the controller's proxy.
//
// The device proxies reach it through the port it implements. One update runs at a time:
// its caller reserves it first. Every member may be called from any thread.
class FirmwareUpdateService final : public Devices::IFirmwareUpdater {
public:
    // How long IsUpdating holds after an update ended.
    static constexpr std::int32_t ClearDelayMilliseconds = 3000;

    // The process's service, made at the first call and never destroyed; it then listens
    // to the command queue's removals, after discovery does.
    static FirmwareUpdateService& Instance();

    // From the start of an update until ClearDelayMilliseconds after its end.
    static bool IsUpdating();

    // Every progress report: result code, percent, text.
    Architecture::Event::TypedEvent<std::int32_t, std::int32_t, const std::string&> OnProgressChange;

    // An empty reservation, with a Warning naming `device`, while an update runs or is reserved.
    Reservation Reserve(std::uint32_t device) override;

    // The package at `fwPath` in the installed files; true when the controller took it and
    // came back from its closing reset showing `version` within ReturnWatch::BoundMilliseconds.
    // A "_Key" package the controller refuses is tried once more as "_No_Key". On success
    // the controller is reported removed, as it restarts into the new firmware. An empty
    // reservation answers false at once.
    Architecture::Async::Task<bool> Update(Reservation reservation,
                                           std::shared_ptr<Platform::Accessory::D4XDevice> device, std::string fwPath,
                                           Models::UpdateType updateType, PackageVersion version) override;
    // A package the user picked; true when the library succeeded and the controller came back
    // running its application. No retry, no removal.
    Architecture::Async::Task<bool> Update(Reservation reservation,
                                           std::shared_ptr<Platform::Accessory::D4XDevice> device,
                                           Platform::Storage::StorageFile file, Models::UpdateType updateType) override;

    // Called by every new proxy: while an update waits for its controller to come back, an
    // arrival of the same vendor and product id is watched, and the link moves to it once it
    // shows it is that controller, running its boot code; one that runs its application is
    // left alone. When two arrivals could be it, neither is written to and the update fails.
    void RefreshDevice(const std::shared_ptr<Platform::Accessory::D4XDevice>& device) override;
    // Heard from every proxy: how the updated controller shows it is back.
    void VersionsRead(const Platform::Accessory::D4XDevice& device, std::string_view firmwareVersion,
                      std::string_view dongleVersion) override;

    // Whether an update is under way (IsUpdating without its tail).
    bool IsRunning() const { return running_; }
    std::uint16_t CurrentUpdatingPid() const { return currentUpdatingPid_; }
    std::uint32_t CurrentUpdatingInstanceId() const { return currentUpdatingInstanceId_; }
    bool WatingForNextDeviceAppear() const { return watingForNextDeviceAppear_; }

private:
    FirmwareUpdateService();

    void ReservationDropped() override { running_ = false; }

    // Marks the controller as the one updated, under the reservation, which it uses up;
    // false for an empty reservation.
    bool BeginUpdate(Reservation& reservation, const std::shared_ptr<Platform::Accessory::D4XDevice>& device,
                     PackageVersion version);
    void EndUpdate();
    Architecture::Async::Task<bool> UpdateWithFirmwarePath(std::string fwPath, bool withKey, bool isRetry,
                                                           Models::UpdateType updateType);
    void Instance_OnDeviceRemoved(std::uint32_t instanceId);
    void ClearUpdatingState(std::uint64_t generation);
    void FirmwareUpdateGip_OnProgressChange(std::int32_t ret, std::int32_t progress, const std::string& msg);

    Dfu::FirmwareUpgrade_Gip FirmwareUpdateGip;
    // What the controller of the running update must show when it is back; set before the
    // upgrade's thread starts, read there at the closing reset.
    PackageVersion awaited_;
    ReturnWatch return_;
    std::atomic<bool> running_{false};
    std::atomic<std::uint16_t> currentUpdatingVid_{0};
    std::atomic<std::uint16_t> currentUpdatingPid_{0};
    std::atomic<std::uint32_t> currentUpdatingInstanceId_{0};
    std::atomic<bool> watingForNextDeviceAppear_{false};
    // Each update's number; a clear scheduled by an older one changes nothing.
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<std::int32_t> pendingClear_{0};
};

}  // namespace Dravin::Services
