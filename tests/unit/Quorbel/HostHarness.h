#pragma once

#include "GlobalCore.h"
#include "Link/DeviceRecord.h"
#include "Link/LinkFrame.h"
#include "Platform/PlatformServices.h"
#include "quorbel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace Quorbel::Testing {

// Plays the host of the library: gives the process-wide core a test platform, registers the
// link callbacks through the exported function, records every frame the library writes and
// hands it to a device, and feeds the device's frames back through QB_handleGipData as the
// application does. One harness at a time; its end restores a fresh core.
class HostHarness {
public:
    using Device = std::function<int(std::span<const std::uint8_t> frame)>;
    static constexpr std::uintptr_t LinkHandle = 2;

    explicit HostHarness(std::unique_ptr<Platform::PlatformServices> platform);
    ~HostHarness();

    HostHarness(const HostHarness&) = delete;
    HostHarness& operator=(const HostHarness&) = delete;

    void setDevice(Device device);
    // Registers the callbacks through the exported function, as a host does before an upgrade.
    void registerCallbacks();
    // Registers the callbacks and opens the link as "F"; the record is then ready for use.
    void open();
    // The host's order of calls: open, upgrade, reset when the result is not negative, close.
    // The result of the upgrade, or -5 when the device did not open.
    int upgrade(UpgradeCallbackFunc callback);

    QuorbelCore& core() { return globalCore(); }
    Link::DeviceRecord& record() { return record_; }

    std::vector<Link::LinkFrame::Buffer> writes() const;
    int closeCalls() const;

    // A frame from the controller, passed as a 64-byte buffer with the frame at its end.
    static int feed(std::span<const std::uint8_t> frame);

private:
    static std::uintptr_t openLink(const char* name);
    static int closeLink(std::uintptr_t handle);
    static int writeLink(std::uintptr_t handle, const std::uint8_t* frame, std::uint32_t length);

    static HostHarness* current_;

    mutable std::mutex mutex_;
    Device device_;
    std::vector<Link::LinkFrame::Buffer> writes_;
    int closeCalls_ = 0;
    Link::DeviceRecord record_;
};

}  // namespace Quorbel::Testing
