#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Models/UpdateType.h"
#include "Platform/Storage/StorageFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Devices {

// What a device proxy needs of the firmware updates: the right to run one, the update
// itself, and the hand-over of an update in progress to a controller that comes back.
// The firmware-update service implements it; the device service hands it to every proxy
// it makes. Every member may be called from any thread.
class IFirmwareUpdater {
public:
    // The right to run the next update, taken before the page hears that one starts, so
    // that a second request meanwhile is refused. Given up when dropped unused.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Reservation& operator=(Reservation&& other) noexcept;
        ~Reservation();
        explicit operator bool() const { return owner_ != nullptr; }

    private:
        friend class IFirmwareUpdater;
        explicit Reservation(IFirmwareUpdater* owner) : owner_(owner) {}
        IFirmwareUpdater* owner_ = nullptr;
    };

    // What a controller shows once it runs the package it was updated with: its own firmware's
    // version, or for a dongle's package the dongle's. An empty version: any, as long as the
    // controller runs its application (a package the user picked, whose version is not known).
    struct PackageVersion {
        std::string Version;
        bool OfDongle = false;
    };

    virtual ~IFirmwareUpdater() = default;

    // An empty reservation, with a Warning naming `device`, while an update runs or is reserved.
    virtual Reservation Reserve(std::uint32_t device) = 0;
    // Called by every new proxy before it starts, so that an update waiting for its
    // controller to come back may continue over this one.
    virtual void RefreshDevice(const std::shared_ptr<Platform::Accessory::D4XDevice>& device) = 0;
    // The package at `fwPath` in the installed files; true when the controller took it and
    // came back from its closing reset showing `version`. An empty reservation answers false
    // at once.
    virtual Architecture::Async::Task<bool> Update(Reservation reservation,
                                                   std::shared_ptr<Platform::Accessory::D4XDevice> device,
                                                   std::string fwPath, Models::UpdateType updateType,
                                                   PackageVersion version) = 0;
    // A package the user picked; true when the controller took it and came back from its
    // closing reset running its application.
    virtual Architecture::Async::Task<bool> Update(Reservation reservation,
                                                   std::shared_ptr<Platform::Accessory::D4XDevice> device,
                                                   Platform::Storage::StorageFile file,
                                                   Models::UpdateType updateType) = 0;
    // A controller's versions, as its application answered them: how the updated controller
    // shows that it is back.
    virtual void VersionsRead(const Platform::Accessory::D4XDevice& device, std::string_view firmwareVersion,
                              std::string_view dongleVersion) = 0;

protected:
    // A reservation of this updater, for Reserve.
    Reservation MakeReservation() { return Reservation(this); }
    // Whether `reservation` is this updater's (an empty one is nobody's).
    bool IsOwn(const Reservation& reservation) const { return reservation.owner_ == this; }
    // Uses `reservation` up: dropping it gives nothing up any more.
    static void UseUp(Reservation& reservation) { reservation.owner_ = nullptr; }
    // A reservation of this updater was dropped unused.
    virtual void ReservationDropped() = 0;
};

}  // namespace Dravin::Devices
