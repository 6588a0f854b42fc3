#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>

namespace Dravin::Profile {

// The log of one controller's failing queue sends. A send that fails is tried again at
// every tick, so logging each failure would write hundreds of lines a second: the first
// failure is logged in full, then, while the same failure repeats, one line every
// SummaryInterval says how many were left out; the first success after failures says the
// sends work again. Used by the queue's tick only, so it needs no lock.
class SendFailureLog {
public:
    static constexpr std::chrono::seconds SummaryInterval{10};

    explicit SendFailureLog(std::uint32_t instanceId) : instanceId_(instanceId) {}

    void Failed(const std::exception_ptr& failure, std::chrono::nanoseconds now);
    void Succeeded() {
        if (failures_ != 0) recovered();
    }

private:
    void recovered();
    void summarise(std::chrono::nanoseconds now);

    const std::uint32_t instanceId_;
    std::string failure_;
    // Failures since the first one of this run, the first included.
    std::uint64_t failures_ = 0;
    // Failures since the last line.
    std::uint64_t leftOut_ = 0;
    std::chrono::nanoseconds lastLine_{0};
};

}  // namespace Dravin::Profile
