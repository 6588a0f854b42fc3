/*
 * Thins out the log of repeated send failures by comparing each failure's full text with the
 * previous one. Failed either counts a repeat or logs a new failure, and recovered closes the run
 * and resets its counters.
 */
#include "Core/Profile/SendFailureLog.h"

#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/LogHelper.h"

#include <fmt/format.h>

namespace Dravin::Profile {

using Architecture::Logger::ExceptionText;
using Architecture::Logger::Log;
using Architecture::Logger::LogHelper;

void SendFailureLog::Failed(const std::exception_ptr& failure, std::chrono::nanoseconds now) {
    auto text = ExceptionText::FullText(failure);
    if (failures_ != 0 && text == failure_) {
        ++failures_;
        ++leftOut_;
        // Checked only when a failure arrives; no timer writes the summary.
        if (now - lastLine_ >= SummaryInterval) summarise(now);
        return;
    }
    // Another failure is news: what the last one left out is said first.
    if (leftOut_ != 0) summarise(now);
    // Replaced only after the summary above, which still quotes the old text. failures_ runs on
    // across different failures: three of one and two of another are reported as five on recovery.
    failure_ = std::move(text);
    ++failures_;
    leftOut_ = 0;
    lastLine_ = now;
    LogHelper::Error(failure);
}

void SendFailureLog::summarise(std::chrono::nanoseconds now) {
    const auto span = std::chrono::duration_cast<std::chrono::seconds>(now - lastLine_).count();
    Log::Error(
        fmt::format("Sending to device {0} still fails: {1} more failures in {2} s were not logged, the last: {3}",
                    instanceId_, leftOut_, span, failure_));
    leftOut_ = 0;
    lastLine_ = now;
}

void SendFailureLog::recovered() {
    Log::Information(fmt::format("Sending to device {0} works again after {1} failed sends", instanceId_, failures_));
    failures_ = 0;
    leftOut_ = 0;
    failure_.clear();
}

}  // namespace Dravin::Profile
