#pragma once

#include "HostHarness.h"
#include "VirtualTime.h"

#include "Simulator/BootCode/BootCode.h"

#include <vector>

namespace Quorbel::Testing {

// The library on a virtual clock, linked through its exported callbacks to a simulated
// controller that answers inside the library's write calls. The rigs built on it say how the
// host starts.
class VirtualRig {
public:
    using BootCode = Dravin::Simulator::BootCode::BootCode;
    using BootCodeConfig = Dravin::Simulator::BootCode::BootCodeConfig;

    VirtualTime& time() { return time_; }
    PlatformRecord& record() { return record_; }
    HostHarness& host() { return host_; }
    BootCode& device() { return device_; }
    QuorbelCore& core() { return host_.core(); }

    // The command codes the controller carried out, in order.
    std::vector<std::uint8_t> commands() const {
        std::vector<std::uint8_t> codes;
        for (const auto& entry : device_.commandLog()) {
            codes.push_back(entry.command);
        }
        return codes;
    }

protected:
    explicit VirtualRig(BootCodeConfig config) : device_(std::move(config), time_, HostHarness::feed) {
        host_.setDevice([this](std::span<const std::uint8_t> frame) { return device_.receiveFrame(frame); });
    }

private:
    VirtualTime time_;
    PlatformRecord record_;
    HostHarness host_{std::make_unique<VirtualPlatform>(time_, record_)};
    BootCode device_;
};

}  // namespace Quorbel::Testing
