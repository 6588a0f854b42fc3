/*
 * Numbers log events and records their thread.
 */
#include "Core/Architecture/Logger/LogLayouts/SequenceIdEnricher.h"

#include "Core/Architecture/Logger/ThreadId.h"

namespace Dravin::Architecture::Logger::LogLayouts {

SequenceIdEnricher::SequenceIdEnricher(std::int64_t firstSequenceId, ThreadIdSource threadId)
    : nextSequenceId_(firstSequenceId), threadId_(std::move(threadId)) {}

void SequenceIdEnricher::Enrich(LogEvent& logEvent) noexcept {
    // fetch_add returns the value before the increment, so the first event gets firstSequenceId
    // and concurrent callers get different numbers.
    logEvent.SequenceId = nextSequenceId_.fetch_add(1, std::memory_order_relaxed);
    try {
        logEvent.ThreadId = threadId_ ? threadId_() : ThreadId::Current();
    } catch (...) {
        // A throwing source must not escape this noexcept method.
        logEvent.ThreadId = ThreadId::Current();
    }
}

}  // namespace Dravin::Architecture::Logger::LogLayouts
