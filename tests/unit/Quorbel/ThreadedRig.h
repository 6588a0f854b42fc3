#pragma once

#include "HostHarness.h"
#include "ScaledPlatform.h"

#include "Simulator/BootCode/BootCode.h"
#include "Simulator/BootCode/ThreadScheduler.h"

namespace Quorbel::Testing {

// The library on real threads: the test's thread drives the library, the controller's own
// thread answers and feeds every frame through QB_handleGipData, as the host's message thread
// does. Both sides run `speedUp` times faster than real time. The rigs built on it say how the
// host starts.
class ThreadedRig {
public:
    using BootCode = Dravin::Simulator::BootCode::BootCode;
    using BootCodeConfig = Dravin::Simulator::BootCode::BootCodeConfig;

    ~ThreadedRig() { scheduler_.stop(); }

    ThreadedRig(const ThreadedRig&) = delete;
    ThreadedRig& operator=(const ThreadedRig&) = delete;

    HostHarness& host() { return host_; }
    BootCode& device() { return device_; }

protected:
    ThreadedRig(int speedUp, BootCodeConfig config)
        : host_(std::make_unique<ScaledPlatform>(speedUp)),
          scheduler_(std::chrono::microseconds{1000 / speedUp}),
          device_(withThreads(std::move(config)), scheduler_, HostHarness::feed) {
        host_.setDevice([this](std::span<const std::uint8_t> frame) { return device_.receiveFrame(frame); });
    }

private:
    static BootCodeConfig withThreads(BootCodeConfig config) {
        config.threadedDelivery = true;
        return config;
    }

    HostHarness host_;
    Dravin::Simulator::BootCode::ThreadScheduler scheduler_;
    BootCode device_;
};

}  // namespace Quorbel::Testing
