/*
 * Completes the ownership rules of a reservation: at most one object holds the right, and
 * destroying that holder reports it dropped.
 */
#include "Core/Devices/IFirmwareUpdater.h"

namespace Dravin::Devices {

IFirmwareUpdater::Reservation& IFirmwareUpdater::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        // The right held before moves into a temporary, whose destructor gives it up once the new
        // one is in place.
        Reservation dropped(std::exchange(owner_, std::exchange(other.owner_, nullptr)));
    }
    return *this;
}

IFirmwareUpdater::Reservation::~Reservation() {
    if (owner_) owner_->ReservationDropped();
}

}  // namespace Dravin::Devices
