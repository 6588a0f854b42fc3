#pragma once

#include "Simulator/BootCode/BootCode.h"
#include "Simulator/BootCode/Scheduler.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Dravin::Simulator::Controllers {

// A controller's boot code on its firmware link. Host messages F0 00 00 00 + frame go to the
// boot code, which handles them on the controller's scheduler; each frame it sends goes out as
// F1 00 00 00 + frame, handed to `toHost` from a job of the scheduler. Its jobs on the
// scheduler end with the link, so a link may go while the scheduler (a pumped timer service)
// lives on.
class FirmwareLink final {
public:
    using ToHost = std::function<void(std::vector<std::uint8_t> message)>;

    // `scheduler` must outlive the link's jobs that are running.
    static std::shared_ptr<FirmwareLink> Create(BootCode::BootCodeConfig config, BootCode::Scheduler& scheduler,
                                                ToHost toHost, BootCode::BootCode::RestartNotice restarted);

    FirmwareLink(const FirmwareLink&) = delete;
    FirmwareLink& operator=(const FirmwareLink&) = delete;

    void Receive(std::span<const std::uint8_t> message);
    BootCode::BootCode& Boot() { return *bootCode_; }
    // The four version digits of the application in the flash, if the flash holds one.
    std::optional<std::string> FlashedVersion() const;
    // The format's CRC-32 of the whole flash.
    std::uint32_t FlashCrc() const;

private:
    class GuardedScheduler;

    FirmwareLink() = default;

    std::unique_ptr<GuardedScheduler> scheduler_;
    std::unique_ptr<BootCode::BootCode> bootCode_;
    std::uint32_t flashSize_ = 0;
};

// The boot code the simulator gives a controller reporting `productId`: the layout of the
// package its mode is updated with, and the keys of FirmwareKeysFor. It stays away after a
// reset until told to reappear.
BootCode::BootCodeConfig FirmwareLinkConfigFor(std::uint16_t productId, bool keyless = false);
// The firmware keys that boot code takes: only the key of its mode's package (the one the sample
// package tool derives from that package's PID), or for a model without a package a key no
// sample package carries; a key-less boot code takes only key 0, the packages without a key.
std::vector<std::uint16_t> FirmwareKeysFor(std::uint16_t productId, bool keyless);
// Whether `productId` is a mode through a dongle, whose package updates the dongle.
bool UpdatesDongle(std::uint16_t productId);

}  // namespace Dravin::Simulator::Controllers
