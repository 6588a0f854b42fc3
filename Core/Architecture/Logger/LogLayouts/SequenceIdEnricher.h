#pragma once

#include "Core/Architecture/Logger/LogEvent.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace Dravin::Architecture::Logger::LogLayouts {

// Stamps each event with the next process-wide sequence number and the writing thread's id.
class SequenceIdEnricher {
public:
    using ThreadIdSource = std::function<std::int32_t()>;

    // An empty source means the calling thread's ThreadId.
    explicit SequenceIdEnricher(std::int64_t firstSequenceId = 1, ThreadIdSource threadId = {});

    void Enrich(LogEvent& logEvent) noexcept;

private:
    std::atomic<std::int64_t> nextSequenceId_;
    ThreadIdSource threadId_;
};

}  // namespace Dravin::Architecture::Logger::LogLayouts
