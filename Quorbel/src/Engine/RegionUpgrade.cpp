/*
 * Brings one flash region to the wanted contents and proves it by checksums the controller
 * computes. Each try goes through erase, blank check, write and verify, and a failure at any stage
 * starts again from the erase. Intermediate failures are only remembered, so the host hears of one
 * only when the tries are used up.
 */
#include "Engine/RegionUpgrade.h"

#include "Checksums/Crc.h"
#include "Engine/UpgradeTexts.h"

namespace Quorbel::Engine {

namespace T = UpgradeTexts;

int RegionUpgrade::write(std::uint32_t address, std::span<const std::uint8_t> data, int start, int end) const {
    // Each try gets a fifth of the range, in whole numbers: 1 to 95 gives step 18 and third 6, so
    // the first try reports 7, 13 and 19 and the second starts from 19. Success jumps to `end`,
    // which covers the rounding loss.
    const int step = (end - start) / Tries;
    const int third = step / 3;
    const auto length = static_cast<std::uint32_t>(data.size());

    struct Failure {
        int code;
        int progress;
        const char* text;
    } failure{0, 0, T::Step};

    for (int attempt = 0; attempt < Tries; ++attempt) {
        const int base = start + attempt * step;
        if (transactions_.eraseFlash(record_, address, length, eraseUnit_) != 0) {
            failure = {QB_ERROR_ERASE, base, T::EraseFailed};
            continue;
        }
        report_(0, base + third, T::Step);
        std::uint16_t crc = 0;
        if (transactions_.readFlashCrc(record_, address, length, &crc) != 0) {
            failure = {QB_ERROR_CRC, base + third, T::BlankReadFailed};
            continue;
        }
        // The region must read as `length` erased bytes before it is written, or the try is given
        // up.
        if (crc != Checksums::crc16OfErased(length)) {
            failure = {QB_ERROR_DATA_CRC, base + third, T::BlankMismatch};
            continue;
        }
        report_(0, base + 2 * third, T::Step);
        if (transactions_.writeFlash(record_, address, data) != 0) {
            // Reported with progress 0, as hosts have always seen it.
            failure = {QB_ERROR_WRITE, 0, T::WriteFailed};
            continue;
        }
        report_(0, base + 3 * third, T::Step);
        if (transactions_.readFlashCrc(record_, address, length, &crc) != 0) {
            failure = {QB_ERROR_CRC, base + 3 * third, T::VerifyReadFailed};
            continue;
        }
        if (crc != Checksums::crc16(data)) {
            failure = {QB_ERROR_DATA_CRC, base + 3 * third, T::VerifyMismatch};
            continue;
        }
        report_(0, end, T::Step);
        return QB_ERROR_SUCCESS;
    }
    return report_.fail(failure.code, failure.progress, failure.text);
}

}  // namespace Quorbel::Engine
