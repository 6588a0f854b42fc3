/*
 * Limits each kind of log line to one a second and reports how many were held back. TryAdmit lets
 * a kind's first line through and counts those that follow; the first one counted schedules a
 * timer, whose secondEnded writes the count and starts the next second. The state per kind is
 * guarded by mutex_, while logging and scheduling happen after it is released. The static methods
 * do the same on one process-wide instance, created with the first line that needs it.
 */
#include "Core/Architecture/Logger/RepeatedLines.h"

#include "Core/Architecture/Logger/Log.h"

#include <atomic>
#include <tuple>
#include <utility>
#include <vector>

namespace Dravin::Architecture::Logger {

namespace {

// Never destroyed: lines may still come while static objects are torn down.
std::atomic<std::shared_ptr<RepeatedLines>>& installedCounts() {
    static auto* lines = new std::atomic<std::shared_ptr<RepeatedLines>>();
    return *lines;
}

std::shared_ptr<RepeatedLines> currentCounts() {
    auto& slot = installedCounts();
    std::shared_ptr<RepeatedLines> lines = slot.load();
    if (lines) return lines;
    auto fresh = RepeatedLines::Create(Async::TimerService::Current());
    // When two threads get here at once, the failed exchange loads the winner's object into
    // `lines`, so both count on the same one.
    return slot.compare_exchange_strong(lines, fresh) ? fresh : lines;
}

}  // namespace

std::shared_ptr<RepeatedLines> RepeatedLines::Create(std::shared_ptr<Async::ITimerService> timers) {
    return std::shared_ptr<RepeatedLines>(new RepeatedLines(std::move(timers)));
}

bool RepeatedLines::Admit(std::string_view kind, LogEventLevel level) {
    // A line of a disabled level neither starts a second nor appears in a count.
    if (!Log::IsEnabled(level)) return false;
    try {
        return currentCounts()->TryAdmit(kind, level);
    } catch (...) {
        // Out of memory for the count: the line goes as it would have without it.
        return true;
    }
}

void RepeatedLines::ReportCurrent() {
    // Creates nothing: without an instance there is no count to report.
    if (const auto lines = installedCounts().load()) lines->ReportCounted();
}

void RepeatedLines::SetCurrent(std::shared_ptr<RepeatedLines> lines) { installedCounts().store(std::move(lines)); }

bool RepeatedLines::TryAdmit(std::string_view kind, LogEventLevel level) {
    std::optional<std::uint64_t> lateReport;
    // Set when this line is the second's first one counted: when the second ends, and how
    // long that is from now.
    std::optional<std::pair<std::chrono::nanoseconds, std::chrono::nanoseconds>> secondToEnd;
    bool admitted = false;
    {
        std::lock_guard lock(mutex_);
        const auto now = timers_->Now();
        auto found = kinds_.find(kind);
        if (found == kinds_.end()) found = kinds_.emplace(std::string(kind), Kind{}).first;
        Kind& state = found->second;
        // The count's line takes the level of the kind's latest line.
        state.level = level;
        // With a first line at 0 s the second ends at 1 s. Lines at 0.2 s and 0.5 s are counted,
        // and the one at 0.2 s schedules the timer 0.8 s ahead.
        if (!state.secondEnd || now >= *state.secondEnd) {
            // The timer of the last second may not have run yet.
            if (state.counted > 0) lateReport = std::exchange(state.counted, 0);
            state.secondEnd = now + Second;
            admitted = true;
        } else if (state.counted++ == 0) {
            secondToEnd.emplace(*state.secondEnd, *state.secondEnd - now);
        }
    }
    // Written before returning, so the old count precedes the line that the caller is about to
    // write.
    if (lateReport) report(kind, level, *lateReport);
    if (secondToEnd) {
        // The weak pointer keeps a pending timer from prolonging this object's life, and the name
        // is copied because `kind` is only a view.
        timers_->Schedule(secondToEnd->second,
                          [weak = weak_from_this(), name = std::string(kind), end = secondToEnd->first] {
                              if (auto lines = weak.lock()) lines->secondEnded(name, end);
                          });
    }
    return admitted;
}

void RepeatedLines::secondEnded(const std::string& kind, std::chrono::nanoseconds end) {
    std::uint64_t counted = 0;
    LogEventLevel level = LogEventLevel::Debug;
    {
        std::lock_guard lock(mutex_);
        const auto found = kinds_.find(kind);
        // `end` tells which second the timer was set for. If a later line has already begun
        // another second, or the count was reported meanwhile, there is nothing left to do.
        if (found == kinds_.end() || found->second.secondEnd != end || found->second.counted == 0) return;
        Kind& state = found->second;
        counted = std::exchange(state.counted, 0);
        level = state.level;
        // The count's line is the next second's first.
        state.secondEnd = timers_->Now() + Second;
    }
    report(kind, level, counted);
}

// Leaves secondEnd as it is, so further lines within the same second are counted from 0 again.
void RepeatedLines::ReportCounted() {
    std::vector<std::tuple<std::string, LogEventLevel, std::uint64_t>> counts;
    {
        std::lock_guard lock(mutex_);
        for (auto& [kind, state] : kinds_) {
            if (state.counted > 0) counts.emplace_back(kind, state.level, std::exchange(state.counted, 0));
        }
    }
    for (const auto& [kind, level, counted] : counts) report(kind, level, counted);
}

void RepeatedLines::report(std::string_view kind, LogEventLevel level, std::uint64_t counted) {
    Log::Write(level, "{0} more lines of \"{1}\" in the last second were counted, not written", counted, kind);
}

}  // namespace Dravin::Architecture::Logger
