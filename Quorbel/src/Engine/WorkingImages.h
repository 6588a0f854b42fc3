#pragma once

#include "Engine/DeviceFlashInfo.h"
#include "Package/FirmwareImageState.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Quorbel::Engine {

// The single layout's copies of an image set that an upgrade writes, with their flash headers
// adapted to the controller; the package state itself is never changed.
struct WorkingImages {
    std::vector<std::uint8_t> baseImage;   // written from address 0
    std::vector<std::uint8_t> upperImage;  // written from address 0x10000
    std::vector<std::uint8_t> slotImage;   // written into an application directory slot
    // Where the slot image goes when directory mode 2 writes everything.
    std::uint32_t slotAddress = 0;

    static constexpr std::uint32_t UpperAddress = 0x10000;

    // None when no image set fits the controller's page size and the package's flash mode, or
    // the set is empty. Raises std::out_of_range for a flash header beyond the end of an image.
    static std::optional<WorkingImages> match(const Package::FirmwareImageState& package,
                                              const DeviceFlashInfo& device);
};

}  // namespace Quorbel::Engine
