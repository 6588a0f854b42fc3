#pragma once

#include "Engine/DeviceFlashInfo.h"
#include "Engine/FlashFingerprint.h"
#include "Engine/ProgressReporter.h"
#include "Link/DeviceRecord.h"
#include "Link/GipLink.h"
#include "Package/FirmwareImageState.h"
#include "Platform/PlatformServices.h"
#include "Protocol/CommandBlocks.h"
#include "Protocol/Transactions.h"
#include "quorbel.h"

#include <chrono>
#include <cstdint>
#include <span>

namespace Quorbel::Engine {

// Upgrades one controller with the package of one layout, on the caller's thread, reporting
// every step through the host's progress callback.
//
// Kept as hosts have always seen them: progress goes back during a re-open (single layout 33 to
// 37, then 38; triple 62 to 66, then 62 again); flash mode 16, or a directory mode other than 1
// or 2, succeeds without writing anything; the zeroing of a given-up directory head and the
// flash-window commands are not examined; a controller's refusal of the key (-3) is passed on;
// after failed re-open tries the host's close meets a link that is closed already.
class UpgradeEngine {
public:
    static constexpr std::chrono::milliseconds RestartPause{1000};
    static constexpr std::chrono::milliseconds ReopenPause{2000};
    static constexpr int ReopenTries = 5;
    static constexpr int InternalErrorProgress = 98;

    struct Parts {
        Link::GipLink& link;
        Protocol::Transactions& transactions;
        Protocol::CommandBlocks& blocks;
        Platform::PlatformServices& platform;
    };

    UpgradeEngine(Parts parts, const Package::FirmwareImageState& package, bool dualBackupBurning)
        : parts_(parts), package_(package), dualBackupBurning_(dualBackupBurning) {}

    // QB_upgradeDeviceByHandle; a null record stands for an invalid handle. An error raised
    // inside ends the upgrade with -21, reported at 98.
    int upgradeByHandle(Link::DeviceRecord* record, UpgradeCallbackFunc callback);
    // QB_upgradeDevice: opens the named device for this upgrade only.
    int upgradeByName(const char* deviceName, UpgradeCallbackFunc callback);

private:
    int runUpgrade(Link::DeviceRecord& record, const ProgressReporter& report);
    int runUpgradeTriple(Link::DeviceRecord& record, const ProgressReporter& report);
    // Steps both layouts begin with: the package, the device information and its flash layout.
    int prepare(Link::DeviceRecord& record, const ProgressReporter& report, std::optional<DeviceFlashInfo>& flash);
    int writeRegion(const Link::DeviceRecord& record, std::uint32_t pageSize, const ProgressReporter& report,
                    std::uint32_t address, std::span<const std::uint8_t> data, int start, int end);
    // A region between an opening and a closing flash window.
    int writeWindowed(const Link::DeviceRecord& record, std::uint32_t pageSize, const ProgressReporter& report,
                      std::uint32_t address, std::span<const std::uint8_t> data, int start, int end);
    void zeroHead(const Link::DeviceRecord& record, std::uint32_t address);
    // Resets the controller and opens the link to it again, to the controller that shows
    // `fingerprint`; 0, or -5 as reported. A try that reaches a controller whose flash shows
    // otherwise reports -23 (QB_ERROR_NOT_DESIRED_DEVICE) and is a failed try: nothing is
    // written to that controller.
    int resetAndReopen(Link::DeviceRecord& record, const ProgressReporter& report, int resetProgress,
                       int firstReopenProgress, const FlashFingerprint& fingerprint);
    // Asks the controller again after its restart; 0, or -9 as reported at `progress`.
    int queryAfterRestart(const Link::DeviceRecord& record, const ProgressReporter& report, int progress);
    int finish(const Link::DeviceRecord& record, const ProgressReporter& report);

    Parts parts_;
    const Package::FirmwareImageState& package_;
    bool dualBackupBurning_;
};

}  // namespace Quorbel::Engine
