#include "Core/Architecture/Logger/PageLogBudget.h"

#include "Core/Architecture/Logger/Log.h"

#include <utility>

namespace Dravin::Architecture::Logger {

std::shared_ptr<PageLogBudget> PageLogBudget::Create(std::shared_ptr<Async::ITimerService> timers) {
    return std::shared_ptr<PageLogBudget>(new PageLogBudget(std::move(timers)));
}

bool PageLogBudget::TryCharge(std::size_t messageBytes) {
    const std::size_t cost = messageBytes + LineOverheadBytes;
    std::optional<LeftOut> lateReport;
    // Set when this line is the minute's first one left out: when the minute ends, and how
    // long that is from now.
    std::optional<std::pair<std::chrono::nanoseconds, std::chrono::nanoseconds>> minuteToReport;
    bool admitted = false;
    {
        std::lock_guard lock(mutex_);
        const auto now = timers_->Now();
        if (!minuteEnd_ || now >= *minuteEnd_) {
            // The timer of the last minute may not have run yet.
            lateReport = takeLeftOutLocked();
            minuteEnd_ = now + Minute;
            used_ = 0;
        }
        if (cost <= BytesPerMinute - used_) {
            used_ += cost;
            admitted = true;
        } else {
            if (leftOut_.lines == 0) minuteToReport.emplace(*minuteEnd_, *minuteEnd_ - now);
            ++leftOut_.lines;
            leftOut_.bytes += cost;
            // Shorter lines that would still fit are left out too, so what is written
            // stops at one place and the announcement holds.
            used_ = BytesPerMinute;
        }
    }
    if (lateReport) report(*lateReport);
    if (minuteToReport) {
        announce();
        std::weak_ptr<PageLogBudget> weak = weak_from_this();
        timers_->Schedule(minuteToReport->second, [weak, end = minuteToReport->first] {
            if (auto budget = weak.lock()) budget->minuteEnded(end);
        });
    }
    return admitted;
}

void PageLogBudget::minuteEnded(std::chrono::nanoseconds end) {
    std::optional<LeftOut> leftOut;
    {
        std::lock_guard lock(mutex_);
        if (minuteEnd_ == end) leftOut = takeLeftOutLocked();
    }
    if (leftOut) report(*leftOut);
}

std::optional<PageLogBudget::LeftOut> PageLogBudget::takeLeftOutLocked() {
    if (leftOut_.lines == 0) return std::nullopt;
    return std::exchange(leftOut_, LeftOut{});
}

void PageLogBudget::announce() {
    Log::Warning("The page's log lines used up their budget of {0} bytes a minute: until the minute is over they "
                 "are counted, not written",
                 BytesPerMinute);
}

void PageLogBudget::report(const LeftOut& leftOut) {
    Log::Warning("{0} log lines of the page ({1} bytes) were left out over their budget of {2} bytes a minute",
                 leftOut.lines, leftOut.bytes, BytesPerMinute);
}

}  // namespace Dravin::Architecture::Logger
