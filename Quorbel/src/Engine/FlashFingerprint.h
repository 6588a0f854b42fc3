#pragma once

#include "Link/DeviceRecord.h"
#include "Protocol/Transactions.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Quorbel::Engine {

// What a controller's flash showed just before the upgrade reset it half-way: the checksum of
// each region the upgrade has written and verified, and of each region it is still to write.
// A reset leaves the flash as it was, so the controller that comes back shows the same; another
// unit of the model shows it only when its flash holds the very same images in the very same
// state. Sender and receiver of every check are the controller's own answers, never timing.
class FlashFingerprint {
public:
    // A region verified to hold `data`: its checksum is known.
    void addWritten(std::uint32_t address, std::span<const std::uint8_t> data);
    // A region as the controller holds it now, read from it. One that cannot be read is left
    // out: what was written still decides.
    void addRead(Protocol::Transactions& transactions, const Link::DeviceRecord& record, std::uint32_t address,
                 std::uint32_t length);

    enum class Verdict {
        Shown,     // every region shows its checksum
        NotShown,  // a region answered with another checksum: another controller
        Unknown,   // a region could not be read: nothing is known of the controller
    };
    Verdict shownBy(Protocol::Transactions& transactions, const Link::DeviceRecord& record) const;

private:
    struct Region {
        std::uint32_t address;
        std::uint32_t length;
        std::uint16_t crc;
    };
    std::vector<Region> regions_;
};

}  // namespace Quorbel::Engine
