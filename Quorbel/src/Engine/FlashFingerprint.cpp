/*
 * Records address, length and CRC-16 of flash regions before a reset and compares them with what a
 * controller answers afterwards. Written regions get their checksum from the host's data, the
 * others from the controller itself. The check goes through them in the order they were added and
 * stops at the first one that differs or cannot be read.
 */
#include "Engine/FlashFingerprint.h"

#include "Checksums/Crc.h"
#include "quorbel.h"

namespace Quorbel::Engine {

void FlashFingerprint::addWritten(std::uint32_t address, std::span<const std::uint8_t> data) {
    regions_.push_back({address, static_cast<std::uint32_t>(data.size()), Checksums::crc16(data)});
}

void FlashFingerprint::addRead(Protocol::Transactions& transactions, const Link::DeviceRecord& record,
                               std::uint32_t address, std::uint32_t length) {
    std::uint16_t crc = 0;
    if (transactions.readFlashCrc(record, address, length, &crc) == 0) regions_.push_back({address, length, crc});
}

FlashFingerprint::Verdict FlashFingerprint::shownBy(Protocol::Transactions& transactions,
                                                    const Link::DeviceRecord& record) const {
    for (const Region& region : regions_) {
        std::uint16_t crc = 0;
        const int read = transactions.readFlashCrc(record, region.address, region.length, &crc);
        // A controller that refuses a region the one reset could read is not that controller.
        if (read == QB_ERROR_INVALID_DEVICE_INFO) return Verdict::NotShown;
        if (read != 0) return Verdict::Unknown;
        if (crc != region.crc) return Verdict::NotShown;
    }
    // Reached also with no regions recorded, in which case every controller counts as shown.
    return Verdict::Shown;
}

}  // namespace Quorbel::Engine
