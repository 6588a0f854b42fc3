#pragma once

#include "Link/DeviceRecord.h"
#include "Link/GipLink.h"
#include "Package/FirmwareImageState.h"
#include "Protocol/CommandBlocks.h"
#include "Protocol/Transactions.h"
#include "quorbel.h"

#include <map>
#include <memory>
#include <mutex>
#include <span>

namespace Quorbel::Engine {

// The device handles: each stands for a device record the library owns from QB_openDevice to
// QB_closeDevice. A handle that is not open (0, all ones, closed, or never given out) is
// refused with -8 before anything is sent.
class DeviceOperations {
public:
    DeviceOperations(Link::GipLink& link, Protocol::Transactions& transactions, Protocol::CommandBlocks& blocks)
        : link_(link), transactions_(transactions), blocks_(blocks) {}

    // Opens the link and connects; 0 on any failure, after closing a link that was opened.
    QB_DEVICE_HANDLE open(const char* deviceName);
    // 0, or -8 without calling anything.
    int close(QB_DEVICE_HANDLE handle);
    // The reset's result (0 or -7), or -8.
    int reset(QB_DEVICE_HANDLE handle);
    // The controller's PID and VID texts, at most 16 and 4 bytes, the rest of each buffer zeroed.
    // 0; -8; or the failure of the device-information query (-20 in the triple layout where it
    // got no usable reply).
    int getDevicePidVid(QB_DEVICE_HANDLE handle, const Package::FirmwareImageState& package, std::span<char> pid,
                        std::span<char> vid);

    // The record of an open handle; null for any other.
    Link::DeviceRecord* find(QB_DEVICE_HANDLE handle);

private:
    Link::GipLink& link_;
    Protocol::Transactions& transactions_;
    Protocol::CommandBlocks& blocks_;
    std::mutex mutex_;
    std::map<QB_DEVICE_HANDLE, std::unique_ptr<Link::DeviceRecord>> records_;
};

}  // namespace Quorbel::Engine
