/*
 * Drives a whole controller upgrade: it queries the device, matches the package to its flash,
 * writes the images region by region and asks the controller for the outcome. The by-name entry
 * opens and connects a link, then hands its record to the by-handle entry, which picks the run for
 * the package's layout. Each run chooses its write order from the directory mode. Where the
 * controller is reset midway, a fingerprint of its flash is taken first, and writing goes on only
 * when that fingerprint is seen again. Steps that return a code have already reported their
 * failure, so callers just pass it up.
 */
#include "Engine/UpgradeEngine.h"

#include "Checksums/Crc.h"
#include "Engine/DeviceInfoQuery.h"
#include "Engine/FlashFingerprint.h"
#include "Engine/RegionUpgrade.h"
#include "Engine/UpgradeTexts.h"
#include "Engine/WorkingImages.h"
#include "Package/ImageSetTable.h"
#include "Package/PackageFormat.h"

#include <array>
#include <exception>
#include <string>

namespace Quorbel::Engine {

namespace {

namespace T = UpgradeTexts;

// Directory modes: with 1 the new slot image goes to the second head's address and the first head
// is zeroed, with 2 the other way round.
constexpr std::uint8_t SlotInHead2 = 1;
constexpr std::uint8_t SlotInHead = 2;
constexpr std::size_t HeadSize = 32;
constexpr std::size_t ResultTextCapacity = 512;
constexpr std::size_t TripleBasePrefix = 4096;

// Runs `body`, turning an error raised inside into -21 reported at 98 with the error's text.
template <typename Body>
int guardedUpgrade(const ProgressReporter& report, Body&& body) {
    // Both public entries run inside this guard, so an error raised in their work reaches the host
    // as a code and a report.
    try {
        return body();
    } catch (const std::exception& error) {
        const char* text = error.what();
        return report.fail(QB_ERROR_INIT_COMMNICATION, UpgradeEngine::InternalErrorProgress,
                           text != nullptr && *text != '\0' ? text : T::UnknownException);
    } catch (...) {
        return report.fail(QB_ERROR_INIT_COMMNICATION, UpgradeEngine::InternalErrorProgress, T::UnknownError);
    }
}

}  // namespace

int UpgradeEngine::upgradeByHandle(Link::DeviceRecord* record, UpgradeCallbackFunc callback) {
    ProgressReporter report(callback);
    return guardedUpgrade(report, [&] {
        if (record == nullptr) {
            return report.fail(QB_ERROR_INVALID_PARAMS, 0, T::InvalidHandle);
        }
        return package_.layout == Package::PackageLayout::Single ? runUpgrade(*record, report)
                                                                 : runUpgradeTriple(*record, report);
    });
}

int UpgradeEngine::upgradeByName(const char* deviceName, UpgradeCallbackFunc callback) {
    ProgressReporter report(callback);
    return guardedUpgrade(report, [&] {
        // Checked before the link is opened, so a call without firmware never touches the device.
        // The by-handle path makes the same check in prepare().
        if (!package_.firmwareLoaded) {
            return report.fail(QB_ERROR_NO_FIRMWARE, 0, T::NoFirmware);
        }
        Link::DeviceRecord record;
        // The null test comes first, so openGipLink is not called without a name.
        if (deviceName == nullptr || parts_.link.openGipLink(deviceName, record) != 0) {
            return report.fail(QB_ERROR_OPEN_DEVICE, 0, T::OpenFailed);
        }
        // Unlike a failed open, which is always reported as QB_ERROR_OPEN_DEVICE, a failed connect
        // passes on its own code. The link is open by now and has to be closed here.
        if (int connected = parts_.transactions.connectDevice(record); connected != 0) {
            report(connected, 0, T::InitFailed);
            parts_.link.closeLink(record);
            return connected;
        }
        // The inner call has its own guard and turns an error raised in the upgrade into a code,
        // so the link is still closed below.
        int result = upgradeByHandle(&record, callback);
        // The upgrade may have opened the link again; the newest link handle is closed.
        parts_.link.closeLink(record);
        return result;
    });
}

// On success `flash` holds a value, which both runs rely on when they dereference it. Nothing has
// been written to the controller at any of the failures here.
int UpgradeEngine::prepare(Link::DeviceRecord& record, const ProgressReporter& report,
                           std::optional<DeviceFlashInfo>& flash) {
    if (!package_.firmwareLoaded) {
        return report.fail(QB_ERROR_NO_FIRMWARE, 0, T::NoFirmware);
    }
    std::unique_ptr<Protocol::BlockLayout::Block> reply;
    int queried = DeviceInfoQuery(parts_.transactions, package_).run(record, reply);
    if (queried == QB_ERROR_KEY_MISMATCH) {
        return report.fail(QB_ERROR_KEY_MISMATCH, 0, T::KeyMismatch);
    }
    // Any failure but the key mismatch is reported as QB_ERROR_INVALID_DEVICE_INFO, including the
    // -20 that the triple layout gets from the query.
    if (queried != 0) {
        return report.fail(QB_ERROR_INVALID_DEVICE_INFO, 0, T::QueryVersionFailed);
    }
    flash = package_.layout == Package::PackageLayout::Single
                ? DeviceFlashInfo::decode(parts_.blocks, *reply, package_.headerSeed)
                : DeviceFlashInfo::decodeTriple(parts_.blocks, *reply, package_.headerSeed);
    // Flash information that cannot be decoded leaves nothing to match the package against.
    if (!flash) {
        return report.fail(QB_ERROR_FIRMWARE_MISMACTHED, 0, T::Mismatch);
    }
    return QB_ERROR_SUCCESS;
}

int UpgradeEngine::runUpgrade(Link::DeviceRecord& record, const ProgressReporter& report) {
    std::optional<DeviceFlashInfo> flash;
    if (int prepared = prepare(record, report, flash); prepared != 0) {
        return prepared;
    }
    auto images = WorkingImages::match(package_, *flash);
    if (!images) {
        return report.fail(QB_ERROR_FIRMWARE_MISMACTHED, 0, T::Mismatch);
    }
    report(0, 0, T::Start);

    const std::uint32_t mode = flash->directoryMode;
    // No image is written on this path, yet finish() still asks the controller for its result, so
    // a nonzero status fails the upgrade here too.
    if (package_.packageFlashMode == Package::PackageFormat::FlashMode::Shifted ||
        (mode != SlotInHead2 && mode != SlotInHead)) {
        return finish(record, report);
    }

    std::uint16_t baseCrc = 0;
    // The base image counts as present only when the flash from address 0, over the image's
    // length, has its checksum. A failed read counts as absent and leads to the longer path that
    // writes the base again.
    bool basePresent = parts_.transactions.readFlashCrc(record, 0, static_cast<std::uint32_t>(images->baseImage.size()),
                                                        &baseCrc) == 0 &&
                       baseCrc == Checksums::crc16(images->baseImage);
    const std::uint32_t page = flash->pageSize;
    const auto upperAddress = WorkingImages::UpperAddress;

    // With the base in place only the slot image is needed. The old head is zeroed after the new
    // slot has been verified; a failed write returns before that and leaves the old head as it
    // was.
    if (mode == SlotInHead2 && basePresent) {
        if (int r = writeRegion(record, page, report, flash->appDirHead2Address, images->slotImage, 1, 95); r != 0) {
            return r;
        }
        zeroHead(record, flash->appDirHeadAddress);
    } else if (mode == SlotInHead2) {
        // Here the slot is written first and the upper and base images follow after a restart, so
        // progress stops at 31 to leave room for them.
        if (int r = writeRegion(record, page, report, flash->appDirHead2Address, images->slotImage, 1, 31); r != 0) {
            return r;
        }
        zeroHead(record, flash->appDirHeadAddress);
        // Taken after the slot write and before the reset. The upper and base regions are read
        // because they still hold their old contents; writing to any recorded region before the
        // check would change its checksum and make the right controller fail it.
        FlashFingerprint fingerprint;
        fingerprint.addWritten(flash->appDirHead2Address, images->slotImage);
        fingerprint.addRead(parts_.transactions, record, upperAddress,
                            static_cast<std::uint32_t>(images->upperImage.size()));
        fingerprint.addRead(parts_.transactions, record, 0, static_cast<std::uint32_t>(images->baseImage.size()));
        if (int r = resetAndReopen(record, report, 32, 33, fingerprint); r != 0) {
            return r;
        }
        if (int r = queryAfterRestart(record, report, 38); r != 0) {
            return r;
        }
        report(0, 39, T::Step);
        // Upper and base images are written inside a flash window, slot images without one. The
        // two ranges, 39 to 69 and 69 to 99, join up with the 99 that finish() reports.
        if (int r = writeWindowed(record, page, report, upperAddress, images->upperImage, 39, 69); r != 0) {
            return r;
        }
        if (int r = writeWindowed(record, page, report, 0, images->baseImage, 69, 99); r != 0) {
            return r;
        }
    } else if (basePresent) {
        // The mirror of the first case: the slot image goes to the first head's address and the
        // second head is given up.
        if (int r = writeRegion(record, page, report, flash->appDirHeadAddress, images->slotImage, 2, 92); r != 0) {
            return r;
        }
        zeroHead(record, flash->appDirHead2Address);
    } else {
        // In this mode all three images are written without a restart, each over 30 points of
        // progress. The slot comes last, at the address from the matched images rather than from
        // the device's reply, and the second head is zeroed only when all three are verified.
        if (int r = writeWindowed(record, page, report, upperAddress, images->upperImage, 2, 32); r != 0) {
            return r;
        }
        if (int r = writeWindowed(record, page, report, 0, images->baseImage, 32, 62); r != 0) {
            return r;
        }
        if (int r = writeRegion(record, page, report, images->slotAddress, images->slotImage, 62, 92); r != 0) {
            return r;
        }
        zeroHead(record, flash->appDirHead2Address);
    }
    return finish(record, report);
}

int UpgradeEngine::runUpgradeTriple(Link::DeviceRecord& record, const ProgressReporter& report) {
    std::optional<DeviceFlashInfo> flash;
    if (int prepared = prepare(record, report, flash); prepared != 0) {
        return prepared;
    }
    auto setIndex = Package::ImageSetTable::tripleForDevice(flash->pageSize);
    // The index is tested before it is used to look up the set. Shifted flash mode is required
    // here, whereas the single layout skips its writes for it.
    if (package_.packageFlashMode != Package::PackageFormat::FlashMode::Shifted || !setIndex ||
        package_.imageSets[*setIndex].empty()) {
        return report.fail(QB_ERROR_FIRMWARE_MISMACTHED, 0, T::Mismatch);
    }
    const Package::ImageSet& set = package_.imageSets[*setIndex];
    report(0, 0, T::Start);

    // With dual burning the first pass is squeezed into progress up to 60, which leaves 61 to 95
    // for the restart and the second copy of the application image; without it the same writes run
    // up to 98.
    const bool dual = dualBackupBurning_;
    const std::uint32_t page = flash->pageSize;
    const std::uint8_t mode = flash->directoryMode;
    // Any other directory mode skips the application image and the zeroing, but the head and base
    // images below are still written.
    if (mode == SlotInHead2 || mode == SlotInHead) {
        bool intoHead2 = mode == SlotInHead2;
        std::uint32_t slot = intoHead2 ? flash->appDirHead2Address : flash->appDirHeadAddress;
        if (int r = writeRegion(record, page, report, slot, set.appImage, intoHead2 ? 1 : 2, dual ? 40 : 80); r != 0) {
            return r;
        }
        zeroHead(record, intoHead2 ? flash->appDirHeadAddress : flash->appDirHead2Address);
    }
    if (int r = writeWindowed(record, page, report, WorkingImages::UpperAddress, set.headImage, dual ? 42 : 82,
                              dual ? 50 : 90);
        r != 0) {
        return r;
    }

    // The base image keeps the head image at 4096: in front, a copy of the head image's first
    // 4096 bytes with the triple boot, erased bytes without; a shorter head is padded erased.
    std::vector<std::uint8_t> base(TripleBasePrefix, 0xFF);
    if (package_.tripleUboot) {
        std::copy_n(set.headImage.begin(), std::min(TripleBasePrefix, set.headImage.size()), base.begin());
    }
    // A head image of 1000 bytes gives a base of 5096: with the triple boot, 1000 copied bytes and
    // 3096 bytes of 0xFF, then the head image again from offset 4096.
    base.insert(base.end(), set.headImage.begin(), set.headImage.end());
    if (int r = writeWindowed(record, page, report, 0, base, dual ? 51 : 91, dual ? 60 : 98); r != 0) {
        return r;
    }

    if (dual) {
        FlashFingerprint fingerprint;
        if (mode == SlotInHead2 || mode == SlotInHead) {
            fingerprint.addWritten(mode == SlotInHead2 ? flash->appDirHead2Address : flash->appDirHeadAddress,
                                   set.appImage);
            // The other slot is read rather than computed: its head was just given up by a write
            // whose result is not examined, so only the controller can tell what it holds now.
            fingerprint.addRead(parts_.transactions, record,
                                mode == SlotInHead ? flash->appDirHead2Address : flash->appDirHeadAddress,
                                static_cast<std::uint32_t>(set.appImage.size()));
        }
        fingerprint.addWritten(WorkingImages::UpperAddress, set.headImage);
        fingerprint.addWritten(0, base);
        if (int r = resetAndReopen(record, report, 61, 62, fingerprint); r != 0) {
            return r;
        }
        if (int r = queryAfterRestart(record, report, 62); r != 0) {
            return r;
        }
        report(0, 63, T::Step);
        if (mode == SlotInHead2 || mode == SlotInHead) {
            // The slot that was given up in the first pass. In mode 1 the image went to the second
            // head's address before, so it goes to the first one now; afterwards both slots hold
            // it and no head is zeroed.
            std::uint32_t other = mode == SlotInHead ? flash->appDirHead2Address : flash->appDirHeadAddress;
            if (int r = writeRegion(record, page, report, other, set.appImage, 65, 95); r != 0) {
                return r;
            }
        }
    }
    return finish(record, report);
}

// The device's page size serves as the erase unit of the region.
int UpgradeEngine::writeRegion(const Link::DeviceRecord& record, std::uint32_t pageSize, const ProgressReporter& report,
                               std::uint32_t address, std::span<const std::uint8_t> data, int start, int end) {
    return RegionUpgrade(parts_.transactions, record, pageSize, report).write(address, data, start, end);
}

int UpgradeEngine::writeWindowed(const Link::DeviceRecord& record, std::uint32_t pageSize,
                                 const ProgressReporter& report, std::uint32_t address,
                                 std::span<const std::uint8_t> data, int start, int end) {
    // The window ends just past the data: 5096 bytes at address 0 give a window from 0 to 5096.
    parts_.transactions.setFlashWindow(record, address, address + static_cast<std::uint32_t>(data.size()));
    int result = writeRegion(record, pageSize, report, address, data, start, end);
    // The window closes also after a failed region.
    parts_.transactions.setFlashWindow(record, 0, 0);
    return result;
}

// Call this only once the replacement slot is verified, since it wipes the head the controller
// could otherwise fall back on. No erase is sent first; in flash that erases to 0xFF, zeros can be
// written over existing data.
void UpgradeEngine::zeroHead(const Link::DeviceRecord& record, std::uint32_t address) {
    static constexpr std::array<std::uint8_t, HeadSize> Zeros{};
    parts_.transactions.writeFlash(record, address, Zeros);
}

int UpgradeEngine::resetAndReopen(Link::DeviceRecord& record, const ProgressReporter& report, int resetProgress,
                                  int firstReopenProgress, const FlashFingerprint& fingerprint) {
    report(0, resetProgress, T::ResetDevice);
    parts_.transactions.sendReset(record);
    parts_.link.closeLink(record);
    // The controller gets this pause before the first try, and each failed try, the last one
    // included, is followed by another. If all five fail, the pauses add up to 1000 + 5 * 2000 =
    // 11000 ms.
    parts_.platform.sleep(RestartPause);

    int result = QB_ERROR_OPEN_DEVICE;
    int progress = firstReopenProgress;
    for (int attempt = 0; attempt < ReopenTries; ++attempt) {
        progress = firstReopenProgress + attempt;
        report(0, progress, T::ReopenDevice);
        // A copy: opening the link replaces the record's name.
        const std::string name = record.deviceName;
        result = parts_.link.openGipLink(name.c_str(), record);
        if (result == 0) {
            result = parts_.transactions.connectDevice(record);
            if (result == 0) {
                const auto shown = fingerprint.shownBy(parts_.transactions, record);
                if (shown == FlashFingerprint::Verdict::Shown) {
                    return QB_ERROR_SUCCESS;
                }
                // Both remaining verdicts fail the try. Only a proven mismatch is told to the
                // host; a controller whose flash could not be read is quietly tried again.
                result = QB_ERROR_NOT_DESIRED_DEVICE;
                // Told before the link closes, so that the host never re-opens over it again.
                if (shown == FlashFingerprint::Verdict::NotShown) {
                    report(QB_ERROR_NOT_DESIRED_DEVICE, progress, T::NotTheDevice);
                }
            }
            // Closes the link after a failed connect as well as after a failed check, so the next
            // try starts from a closed link.
            parts_.link.closeLink(record);
        }
        parts_.platform.sleep(ReopenPause);
    }
    // The console gets the code of the last try, while the host is given QB_ERROR_OPEN_DEVICE
    // whatever the cause was.
    parts_.platform.consoleWrite("ERROR: Failed to connect device = " + record.deviceName +
                                 ", error code = " + std::to_string(result) + "\n");
    return report.fail(QB_ERROR_OPEN_DEVICE, progress, T::OpenFailed);
}

// Only the fact that a usable reply came matters; its contents are dropped and the flash layout
// decoded before the reset stays in use. A key mismatch is not told apart here, unlike in
// prepare().
int UpgradeEngine::queryAfterRestart(const Link::DeviceRecord& record, const ProgressReporter& report, int progress) {
    report(0, progress, T::Step);
    std::unique_ptr<Protocol::BlockLayout::Block> reply;
    if (DeviceInfoQuery(parts_.transactions, package_).run(record, reply) != 0) {
        return report.fail(QB_ERROR_INVALID_DEVICE_INFO, progress, T::DeviceInfoFailed);
    }
    return QB_ERROR_SUCCESS;
}

int UpgradeEngine::finish(const Link::DeviceRecord& record, const ProgressReporter& report) {
    report(0, 99, T::Step);
    std::uint32_t status = 0;
    std::uint32_t textLength = 0;
    // One byte more than any text the controller can send, so the text always ends in a 0.
    std::array<std::uint8_t, ResultTextCapacity + 1> text{};
    if (parts_.transactions.queryUpgradeResult(record, status, std::span(text).first(ResultTextCapacity), textLength) !=
        0) {
        return report.fail(QB_ERROR_FINISH, 99, T::ResultFailed);
    }
    // A controller that says its upgrade failed must not be reported as upgraded.
    if (status != 0) {
        return report.fail(QB_ERROR_FINISH, 99, T::ResultFailed);
    }
    // The controller's own text becomes the message of the final report. It lives in a local
    // buffer, so the host's callback must copy it if it wants to keep it.
    report(0, 100, reinterpret_cast<const char*>(text.data()));
    return QB_ERROR_SUCCESS;
}

}  // namespace Quorbel::Engine
