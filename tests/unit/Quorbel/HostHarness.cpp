/*
 * Connects the C interface to a scripted device. The constructor swaps in a core on the given
 * platform, the static callbacks find the harness through current_ because their signatures carry
 * no context, and feed() takes the device's answers back in. mutex_ guards the recorded writes,
 * the close count and the device.
 */
#include "HostHarness.h"

#include "Platform/SystemPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace Quorbel::Testing {

HostHarness* HostHarness::current_ = nullptr;

HostHarness::HostHarness(std::unique_ptr<Platform::PlatformServices> platform) {
    replaceGlobalCore(std::make_unique<QuorbelCore>(std::move(platform)));
    current_ = this;
}

HostHarness::~HostHarness() {
    current_ = nullptr;
    replaceGlobalCore(std::make_unique<QuorbelCore>(std::make_unique<Platform::SystemPlatform>()));
}

void HostHarness::setDevice(Device device) {
    std::lock_guard lock(mutex_);
    device_ = std::move(device);
}

void HostHarness::registerCallbacks() { ASSERT_EQ(QB_registerGipOperations(&openLink, &closeLink, &writeLink), 0); }

void HostHarness::open() {
    registerCallbacks();
    // A failed ASSERT leaves just this function; the calling test goes on.
    ASSERT_EQ(core().link().openGipLink("F", record_), 0);
}

int HostHarness::upgrade(UpgradeCallbackFunc callback) {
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

std::vector<Link::LinkFrame::Buffer> HostHarness::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

int HostHarness::closeCalls() const {
    std::lock_guard lock(mutex_);
    return closeCalls_;
}

int HostHarness::feed(std::span<const std::uint8_t> frame) {
    std::array<std::uint8_t, 64> message{};
    message[4] = 0xF1;
    // The frame fills bytes 8 to 63; a shorter one is padded with zeros, a longer one is cut at
    // 56.
    std::copy_n(frame.begin(), std::min<std::size_t>(frame.size(), 56), message.begin() + 8);
    return QB_handleGipData(message.data(), static_cast<std::uint32_t>(message.size()));
}

std::uintptr_t HostHarness::openLink(const char*) { return LinkHandle; }

int HostHarness::closeLink(std::uintptr_t) {
    std::lock_guard lock(current_->mutex_);
    ++current_->closeCalls_;
    return 0;
}

int HostHarness::writeLink(std::uintptr_t handle, const std::uint8_t* frame, std::uint32_t length) {
    EXPECT_EQ(handle, LinkHandle);
    EXPECT_EQ(length, Link::LinkFrame::Size);
    Device device;
    {
        // The device is copied out and called after the lock ends: mutex_ is not recursive, so a
        // device that calls writes() or setDevice() would otherwise deadlock.
        std::lock_guard lock(current_->mutex_);
        Link::LinkFrame::Buffer copy;
        std::copy_n(frame, Link::LinkFrame::Size, copy.begin());
        current_->writes_.push_back(copy);
        device = current_->device_;
    }
    // The device may feed frames back from inside this call, as a synchronous transport would.
    return device ? device(std::span<const std::uint8_t>(frame, length)) : 0;
}

}  // namespace Quorbel::Testing
