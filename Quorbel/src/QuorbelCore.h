#pragma once

#include "Engine/DeviceOperations.h"
#include "Engine/UpgradeEngine.h"
#include "Link/GipLink.h"
#include "Package/FirmwareImageState.h"
#include "Platform/PlatformServices.h"
#include "Protocol/CommandBlocks.h"
#include "Protocol/ProtocolState.h"
#include "Protocol/Transactions.h"
#include "quorbel.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Quorbel {

// Everything the library keeps between calls, with the platform services it runs on. The
// exported functions work on one process-wide instance (GlobalCore.h).
class QuorbelCore {
public:
    explicit QuorbelCore(std::unique_ptr<Platform::PlatformServices> platform);

    QuorbelCore(const QuorbelCore&) = delete;
    QuorbelCore& operator=(const QuorbelCore&) = delete;

    Platform::PlatformServices& platform() { return *platform_; }
    Link::GipLink& link() { return link_; }
    Protocol::ProtocolState& protocolState() { return protocolState_; }
    Protocol::CommandBlocks& blocks() { return blocks_; }
    Protocol::Transactions& transactions() { return transactions_; }
    Engine::DeviceOperations& devices() { return devices_; }

    // The ids take effect at the next connect.
    void setSdkAndToolId(std::uint32_t sdkId, std::uint16_t toolId);

    // Any non-zero flag selects the triple layout; the flag is read at every call.
    void setDualUbootEnabled(std::uint32_t enabled) { dualUbootEnabled_ = enabled; }
    bool tripleLayoutSelected() const { return dualUbootEnabled_ != 0; }
    void setDualBackupBurning(std::uint32_t enabled) { dualBackupBurning_ = enabled; }
    bool dualBackupBurning() const { return dualBackupBurning_ != 0; }

    Package::FirmwareImageState& singleLayoutState() { return singleLayout_; }
    Package::FirmwareImageState& tripleLayoutState() { return tripleLayout_; }
    Package::FirmwareImageState& selectedLayoutState() {
        return tripleLayoutSelected() ? tripleLayout_ : singleLayout_;
    }

    // The package functions, on the selected layout's state.
    int loadFirmwareData(std::span<const std::uint8_t> file);
    // Copies at most 17 bytes of the PID text and 5 of the VID text, terminators included.
    int getFirmwarePidVid(std::span<char> pid, std::span<char> vid);
    int getFirmwareDataCrc(std::uint16_t* crc16, std::uint32_t* crc32);
    int getFirmwareOrigCrc(std::uint16_t* crc16, std::uint32_t* crc32);

    // The upgrade functions, on the selected layout.
    int getDevicePidVid(QB_DEVICE_HANDLE handle, std::span<char> pid, std::span<char> vid);
    int upgradeDeviceByHandle(QB_DEVICE_HANDLE handle, UpgradeCallbackFunc callback);
    int upgradeDevice(const char* deviceName, UpgradeCallbackFunc callback);

private:
    Engine::UpgradeEngine engine();

    std::unique_ptr<Platform::PlatformServices> platform_;
    Link::GipLink link_;
    Protocol::ProtocolState protocolState_;
    Protocol::CommandBlocks blocks_;
    Protocol::Transactions transactions_;
    Engine::DeviceOperations devices_;
    Package::FirmwareImageState singleLayout_{Package::PackageLayout::Single};
    Package::FirmwareImageState tripleLayout_{Package::PackageLayout::Triple};
    std::uint32_t dualUbootEnabled_ = 0;
    std::uint32_t dualBackupBurning_ = 0;
};

}  // namespace Quorbel
