#pragma once

#include "Core/Architecture/Async/TimerService.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace Dravin::Architecture::Logger {

// How many bytes of log lines the page may have written in one minute. A page can post
// thousands of messages a second; without a bound their lines would roll every earlier
// log file away within seconds.
//
// A minute starts with the first line charged after the last one ended. From the first
// line that no longer fits to the end of the minute, lines are counted instead of written:
// the first one is announced with one Warning line, and when the minute ends one Warning
// line says how many were left out. Both are the program's own lines and cost nothing of
// the budget. Safe from any thread.
class PageLogBudget final : public std::enable_shared_from_this<PageLogBudget> {
public:
    static constexpr std::size_t BytesPerMinute = 1'048'576;
    static constexpr std::chrono::minutes Minute{1};
    // What a line costs beyond its message: time, level, numbers and line break.
    static constexpr std::size_t LineOverheadBytes = 64;

    // A budget whose minutes run on `timers`' clock, which also ends them.
    static std::shared_ptr<PageLogBudget> Create(std::shared_ptr<Async::ITimerService> timers);

    PageLogBudget(const PageLogBudget&) = delete;
    PageLogBudget& operator=(const PageLogBudget&) = delete;

    // Charges a line with a message of `messageBytes` and tells whether it may be
    // written; false: it was counted as left out.
    bool TryCharge(std::size_t messageBytes);

private:
    struct LeftOut {
        std::uint64_t lines = 0;
        std::uint64_t bytes = 0;
    };

    explicit PageLogBudget(std::shared_ptr<Async::ITimerService> timers) : timers_(std::move(timers)) {}

    // At the end of the minute that ended at `end`: the lines it left out, if it is still
    // the current one.
    void minuteEnded(std::chrono::nanoseconds end);
    std::optional<LeftOut> takeLeftOutLocked();

    static void announce();
    static void report(const LeftOut& leftOut);

    const std::shared_ptr<Async::ITimerService> timers_;
    std::mutex mutex_;
    std::optional<std::chrono::nanoseconds> minuteEnd_;
    std::size_t used_ = 0;
    LeftOut leftOut_;
};

}  // namespace Dravin::Architecture::Logger
