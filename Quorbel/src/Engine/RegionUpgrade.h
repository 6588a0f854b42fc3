#pragma once

#include "Engine/ProgressReporter.h"
#include "Link/DeviceRecord.h"
#include "Protocol/Transactions.h"

#include <cstdint>
#include <span>

namespace Quorbel::Engine {

// Writes one flash region: erase, blank check, write, verify, each try from the erase, up to
// five tries. Progress runs from `start` to `end`; only the last try's failure is reported.
class RegionUpgrade {
public:
    static constexpr int Tries = 5;

    RegionUpgrade(Protocol::Transactions& transactions, const Link::DeviceRecord& record, std::uint32_t eraseUnit,
                  const ProgressReporter& report)
        : transactions_(transactions), record_(record), eraseUnit_(eraseUnit), report_(report) {}

    // 0, or -14, -15, -16 or -10 as reported.
    int write(std::uint32_t address, std::span<const std::uint8_t> data, int start, int end) const;

private:
    Protocol::Transactions& transactions_;
    const Link::DeviceRecord& record_;
    std::uint32_t eraseUnit_;
    const ProgressReporter& report_;
};

}  // namespace Quorbel::Engine
