/*
 * Ties the protocol, package and engine parts into one object and forwards each library call to
 * the part that does the work. Loading a package fills the state of the layout selected at that
 * moment, and later queries and upgrades read whichever layout is selected then. Switching the
 * layout in between therefore leads to the other state, with its own loaded flag. Link, block
 * builder and transactions are shared by all calls, so a session seed outlives the call that set
 * it.
 */
#include "QuorbelCore.h"

#include "Package/PackageLoader.h"

#include <algorithm>

namespace Quorbel {

namespace {

template <std::size_t N>
void copyText(const std::array<char, N>& text, std::span<char> out) {
    // Adds no terminator and leaves the rest of the buffer alone: a 17-byte text in an 8-byte
    // buffer gives its first 8 bytes.
    std::copy_n(text.begin(), std::min(N, out.size()), out.begin());
}

// Either output may be absent.
int copyCrcs(bool loaded, std::uint16_t value16, std::uint32_t value32, std::uint16_t* crc16, std::uint32_t* crc32) {
    // Without a loaded package neither output is written.
    if (!loaded) {
        return QB_ERROR_NO_FIRMWARE;
    }
    if (crc16 != nullptr) {
        *crc16 = value16;
    }
    if (crc32 != nullptr) {
        *crc32 = value32;
    }
    return QB_ERROR_SUCCESS;
}

}  // namespace

// Members are built in the order of their declaration, not of this list. The platform and the
// protocol state must stay declared before the members that take references to them.
QuorbelCore::QuorbelCore(std::unique_ptr<Platform::PlatformServices> platform)
    : platform_(std::move(platform)),
      link_(*platform_),
      blocks_(protocolState_, *platform_),
      transactions_(link_, blocks_, *platform_),
      devices_(link_, transactions_, blocks_) {}

// The session seed is left alone, so blocks of a running session keep their scrambling until a
// connect command copies the new tool id.
void QuorbelCore::setSdkAndToolId(std::uint32_t sdkId, std::uint16_t toolId) {
    protocolState_.sdkId = sdkId;
    protocolState_.toolId = toolId;
}

int QuorbelCore::loadFirmwareData(std::span<const std::uint8_t> file) {
    auto& state = selectedLayoutState();
    // Not loaded from here on, also when the copy below runs out of memory.
    state.firmwareLoaded = false;
    // The package is read from a private copy: the caller's buffer may change afterwards.
    std::vector<std::uint8_t> copy(file.begin(), file.end());
    return Package::PackageLoader(state).load(copy);
}

int QuorbelCore::getFirmwarePidVid(std::span<char> pid, std::span<char> vid) {
    const auto& state = selectedLayoutState();
    if (!state.firmwareLoaded) {
        return QB_ERROR_NO_FIRMWARE;
    }
    copyText(state.packagePid, pid);
    copyText(state.packageVid, vid);
    return QB_ERROR_SUCCESS;
}

int QuorbelCore::getFirmwareDataCrc(std::uint16_t* crc16, std::uint32_t* crc32) {
    const auto& state = selectedLayoutState();
    return copyCrcs(state.firmwareLoaded, state.packageCrc16, state.packageCrc32, crc16, crc32);
}

int QuorbelCore::getFirmwareOrigCrc(std::uint16_t* crc16, std::uint32_t* crc32) {
    const auto& state = selectedLayoutState();
    return copyCrcs(state.firmwareLoaded, state.storedCrc16, state.storedCrc32, crc16, crc32);
}

// Made anew for every upgrade, so the layout and the dual backup flag are read at the start of the
// call.
Engine::UpgradeEngine QuorbelCore::engine() {
    return Engine::UpgradeEngine({link_, transactions_, blocks_, *platform_}, selectedLayoutState(),
                                 dualBackupBurning());
}

int QuorbelCore::getDevicePidVid(QB_DEVICE_HANDLE handle, std::span<char> pid, std::span<char> vid) {
    return devices_.getDevicePidVid(handle, selectedLayoutState(), pid, vid);
}

int QuorbelCore::upgradeDeviceByHandle(QB_DEVICE_HANDLE handle, UpgradeCallbackFunc callback) {
    return engine().upgradeByHandle(devices_.find(handle), callback);
}

int QuorbelCore::upgradeDevice(const char* deviceName, UpgradeCallbackFunc callback) {
    return engine().upgradeByName(deviceName, callback);
}

}  // namespace Quorbel
