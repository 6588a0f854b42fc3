/*
 * Decides whether a controller came back from its closing reset with the expected version. Arm
 * opens a watch, which ends by a matching VersionsRead, the timeout, Disarm or another Arm.
 * Whichever takes armed_ out under the lock completes the outcome, so a watch ends once. The
 * outcome's task is kept separately, so Outcome still gives the result of a watch that has already
 * ended.
 */
#include "Core/Services/ReturnWatch.h"

#include "Core/Architecture/Basic/JsStyleTimeout.h"
#include "Core/Architecture/Logger/Log.h"
#include "Platform/Accessory/D4XDevice.h"

#include <fmt/format.h>

#include <string>
#include <utility>

namespace Dravin::Services {

using Architecture::Basic::JsStyleTimeout;
using Architecture::Logger::Log;

namespace {

// "at 9.9.9", "with its dongle at 9.9.9", "running its application".
std::string returnWatchShowing(const Devices::IFirmwareUpdater::PackageVersion& version) {
    if (version.Version.empty()) return "running its application";
    return fmt::format("{0}at {1}", version.OfDongle ? "with its dongle " : "", version.Version);
}

}  // namespace

void ReturnWatch::Arm(const Platform::Accessory::D4XDevice& device, Devices::IFirmwareUpdater::PackageVersion version) {
    std::optional<Armed> earlier;
    {
        std::lock_guard lock(mutex_);
        earlier = takeLocked();
        Armed armed{device.HardwareVendorId(),
                    device.HardwareProductId(),
                    device.InstanceId(),
                    std::move(version),
                    {},
                    ++generation_};
        outcome_ = armed.outcome.GetTask();
        // Set under the lock, so even a timeout that fires at once has to wait until armed_ holds
        // this watch.
        armed.timeout =
            JsStyleTimeout::Set([this, generation = armed.generation] { timedOut(generation); }, BoundMilliseconds);
        armed_ = std::move(armed);
    }
    // Completed after the lock is released, as in the other methods, so that code continuing from
    // it can call back in without meeting the held mutex.
    if (earlier) earlier->outcome.TrySetResult(false);
}

void ReturnWatch::VersionsRead(const Platform::Accessory::D4XDevice& device, std::string_view firmwareVersion,
                               std::string_view dongleVersion) {
    std::optional<Armed> matched;
    std::string differs;
    {
        std::lock_guard lock(mutex_);
        // The id that was reset is ignored, since its answers date from before the restart: after
        // a reset of 7, only another id of the same model counts.
        if (!armed_ || device.HardwareVendorId() != armed_->vendorId ||
            device.HardwareProductId() != armed_->productId || device.InstanceId() == armed_->resetId) {
            return;
        }
        const auto& version = armed_->version;
        const std::string_view shown = version.OfDongle ? dongleVersion : firmwareVersion;
        // The texts must be equal; newer is not enough. Awaiting 2.1.0, an arrival at 2.0.0 is
        // logged and the watch stays armed. An empty expected version accepts any answer.
        if (version.Version.empty() || shown == version.Version) {
            matched = takeLocked();
        } else {
            differs = fmt::format("{0} arrived {1}at {2}: it is not the controller updated ({3}), which must come back "
                                  "{4}",
                                  device.InstanceId(), version.OfDongle ? "with its dongle " : "", shown,
                                  armed_->resetId, returnWatchShowing(version));
        }
    }
    if (!matched) {
        Log::Information(differs);
        return;
    }
    Log::Information(fmt::format("{0} is back {1}: the firmware update of {2} has ended", device.InstanceId(),
                                 returnWatchShowing(matched->version), matched->resetId));
    matched->outcome.TrySetResult(true);
}

Architecture::Async::Task<bool> ReturnWatch::Outcome() {
    std::lock_guard lock(mutex_);
    return outcome_ ? *outcome_ : Architecture::Async::Task<bool>::FromResult(false);
}

void ReturnWatch::Disarm() {
    std::optional<Armed> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting = takeLocked();
        // Makes a later Outcome answer false until the next Arm.
        outcome_.reset();
    }
    if (waiting) waiting->outcome.TrySetResult(false);
}

std::optional<ReturnWatch::Armed> ReturnWatch::takeLocked() {
    auto taken = std::exchange(armed_, std::nullopt);
    if (taken) JsStyleTimeout::Clear(taken->timeout);
    return taken;
}

void ReturnWatch::timedOut(std::uint64_t generation) {
    std::optional<Armed> expired;
    {
        // The timeout may already be running when it is cleared, so its number is checked: one
        // from watch 3 finds watch 4 and returns.
        std::lock_guard lock(mutex_);
        // A later watch replaced this one: it is not this one's to end.
        if (!armed_ || armed_->generation != generation) return;
        // Taken directly and not through takeLocked, as this timeout has fired and needs no
        // clearing.
        expired = std::exchange(armed_, std::nullopt);
    }
    Log::Error(
        fmt::format("The firmware update of {0} was written, but the controller did not come back {1} within {2} s",
                    expired->resetId, returnWatchShowing(expired->version), BoundMilliseconds / 1000));
    expired->outcome.TrySetResult(false);
}

}  // namespace Dravin::Services
