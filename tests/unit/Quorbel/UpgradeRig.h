#pragma once

#include "HostHarness.h"
#include "PackageFixture.h"
#include "ProgressLog.h"
#include "VirtualTime.h"

#include "Simulator/BootCode/BootCode.h"

#include <vector>

namespace Quorbel::Testing {

// A host driving upgrades through the exported functions on a virtual clock, against a
// simulated controller that answers inside the library's write calls.
class UpgradeRig {
public:
    using BootCode = Dravin::Simulator::BootCode::BootCode;
    using BootCodeConfig = Dravin::Simulator::BootCode::BootCodeConfig;

    explicit UpgradeRig(BootCodeConfig config = {}) : device_(std::move(config), time_, HostHarness::feed) {
        host_.setDevice([this](std::span<const std::uint8_t> frame) { return device_.receiveFrame(frame); });
        host_.registerCallbacks();
        ProgressLog::take();
    }

    VirtualTime& time() { return time_; }
    PlatformRecord& record() { return record_; }
    HostHarness& host() { return host_; }
    BootCode& device() { return device_; }
    QuorbelCore& core() { return host_.core(); }

    // The host's order of calls: open, upgrade, reset when the result is not negative, close.
    // The result of the upgrade, or -5 when the device did not open.
    int upgrade(UpgradeCallbackFunc callback = &ProgressLog::record) {
        QB_DEVICE_HANDLE handle = QB_openDevice("F");
        if (handle == 0) {
            return QB_ERROR_OPEN_DEVICE;
        }
        int result = QB_upgradeDeviceByHandle(handle, callback);
        if (result >= 0) {
            QB_resetDevice(handle);
        }
        QB_closeDevice(handle);
        return result;
    }

    // Lets the controller's time pass, as after the host's final reset.
    void pause(std::chrono::milliseconds duration) {
        time_.runUntil(time_.now() + duration, [] { return false; });
    }

    // The command codes the controller carried out, in order.
    std::vector<std::uint8_t> commands() const {
        std::vector<std::uint8_t> codes;
        for (const auto& entry : device_.commandLog()) {
            codes.push_back(entry.command);
        }
        return codes;
    }

private:
    VirtualTime time_;
    PlatformRecord record_;
    HostHarness host_{std::make_unique<VirtualPlatform>(time_, record_)};
    BootCode device_;
};

}  // namespace Quorbel::Testing
