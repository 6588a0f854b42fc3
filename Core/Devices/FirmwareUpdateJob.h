#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Devices/IFirmwareUpdater.h"
#include "Core/Models/FirmwareInfo.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

namespace Dravin::Devices {

class DeviceProxy;

// A firmware update the page asks of a proxy, run over its firmware port: the page hears
// of the start, the update runs without anyone waiting for it, and the page hears of its
// end. The job holds the proxy until then, though a successful update disposes it
// meanwhile. Without a package for the mode nothing is sent and the page hears nothing.
class FirmwareUpdateJob {
public:
    // With the mode's package; the end tells the page `needToCalibrate` where it is set.
    static void WithModePackage(const std::shared_ptr<DeviceProxy>& proxy, std::optional<bool> needToCalibrate);
    // With a package the user picks (".ufw") in the proxy's window; a cancelled pick sends
    // nothing. Throws when there is no window.
    static void WithPickedFile(const std::shared_ptr<DeviceProxy>& proxy);

private:
    using Task = Architecture::Async::Task<>;
    using Package = std::shared_ptr<const Models::FirmwareInfo>;

    // The mode's package, or null with a Warning naming model, mode and `request`.
    static Package modePackage(const DeviceProxy& proxy, std::string_view request);
    static Task announce(std::shared_ptr<DeviceProxy> proxy, IFirmwareUpdater::Reservation reservation, Package package,
                         std::optional<bool> needToCalibrate);
    static Task pickAndUpdate(std::shared_ptr<DeviceProxy> proxy, Package package);
    // Waits for the update, logs its result and time, and tells the page of its end.
    static Task finish(std::shared_ptr<DeviceProxy> proxy, Architecture::Async::Task<bool> update,
                       std::chrono::steady_clock::time_point started, std::optional<bool> needToCalibrate);
};

}  // namespace Dravin::Devices
