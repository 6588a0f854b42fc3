#pragma once

#include "PackageFixture.h"
#include "ProgressLog.h"
#include "VirtualRig.h"

namespace Quorbel::Testing {

// A virtual-clock rig for a host driving upgrades through the exported functions.
class UpgradeRig : public VirtualRig {
public:
    explicit UpgradeRig(BootCodeConfig config = {}) : VirtualRig(std::move(config)) {
        host().registerCallbacks();
        ProgressLog::take();
    }

    int upgrade(UpgradeCallbackFunc callback = &ProgressLog::record) { return host().upgrade(callback); }

    // Lets the controller's time pass, as after the host's final reset.
    void pause(std::chrono::milliseconds duration) {
        time().runUntil(time().now() + duration, [] { return false; });
    }
};

}  // namespace Quorbel::Testing
