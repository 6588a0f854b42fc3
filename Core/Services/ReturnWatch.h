#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Devices/IFirmwareUpdater.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Services {

// After the closing reset of a firmware update, waits for the controller to come back running
// the package: a controller of its model that arrives after the reset and whose application
// answers the version the package holds (the dongle's, for a dongle's package). Arrivals of the
// model that show another version are other units, and are waited past. Safe from any thread.
class ReturnWatch {
public:
    // How long a controller may take to come back before the update counts as failed.
    static constexpr std::int32_t BoundMilliseconds = 60000;

    // The controller `device` is reset now and must come back showing `version`. A watch that
    // was armed before ends unmatched.
    void Arm(const Platform::Accessory::D4XDevice& device, Devices::IFirmwareUpdater::PackageVersion version);
    // A controller's versions as its application answered them.
    void VersionsRead(const Platform::Accessory::D4XDevice& device, std::string_view firmwareVersion,
                      std::string_view dongleVersion);
    // The last armed watch's end: true once the controller is back as it must be; false, with
    // an Error line saying what did not come back, BoundMilliseconds after Arm. False at once
    // when nothing was armed since the last Disarm.
    Architecture::Async::Task<bool> Outcome();
    // Forgets the last watch; one still waiting ends unmatched, without a line.
    void Disarm();

private:
    struct Armed {
        std::uint16_t vendorId;
        std::uint16_t productId;
        std::uint32_t resetId;
        Devices::IFirmwareUpdater::PackageVersion version;
        Architecture::Async::TaskCompletionSource<bool> outcome;
        std::uint64_t generation = 0;
        std::int32_t timeout = 0;
    };

    // Under the lock: the waiting watch, if any, taken out.
    std::optional<Armed> takeLocked();
    void timedOut(std::uint64_t generation);

    std::mutex mutex_;
    std::optional<Armed> armed_;
    std::optional<Architecture::Async::Task<bool>> outcome_;
    std::uint64_t generation_ = 0;
};

}  // namespace Dravin::Services
