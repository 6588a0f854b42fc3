#pragma once

#include "Core/Architecture/Logger/ILogEventSink.h"
#include "Core/Architecture/Logger/LogLineFormatter.h"

#include <mutex>
#include <string>
#include <vector>

namespace Dravin::Tests {

// Keeps every event it is given, for tests that look at events rather than files.
class MemorySink final : public Architecture::Logger::ILogEventSink {
public:
    void Emit(const Architecture::Logger::LogEvent& logEvent) noexcept override {
        std::lock_guard lock(mutex_);
        events_.push_back(logEvent);
    }
    void Dispose() noexcept override {}

    std::vector<Architecture::Logger::LogEvent> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

    // The events as the log file would show them.
    std::string Lines() const {
        std::string lines;
        for (const auto& logEvent : Events()) {
            Architecture::Logger::LogLineFormatter::Format(logEvent, lines);
        }
        return lines;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Architecture::Logger::LogEvent> events_;
};

}  // namespace Dravin::Tests
