/*
 * Redirects the process-wide logger into memory for a test and reads the lines back as level and
 * message pairs. The logger and the page budget are global state, so captures must not overlap in
 * time.
 */
#pragma once

#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/PageLog.h"
#include "Core/Architecture/Logger/StructuredLogger.h"
#include "fixtures/MemorySink.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Dravin::Testing {

// Installs a logger that keeps every event, for the scope's lifetime, and gives the page's
// lines a fresh budget.
class LogCapture {
public:
    using Entry = std::pair<Architecture::Logger::LogEventLevel, std::string>;

    // Debug is the minimum level, so tests can assert on debug lines as well.
    LogCapture() : sink_(std::make_shared<Testing::MemorySink>()) {
        Architecture::Logger::PageLog::SetBudget(nullptr);
        Architecture::Logger::Log::SetLogger(std::make_shared<Architecture::Logger::StructuredLogger>(
            Architecture::Logger::StructuredLogger::Settings{.MinimumLevel = Architecture::Logger::LogEventLevel::Debug,
                                                             .Sink = sink_}));
    }
    // Resets the budget again, so what one test's page lines used up does not carry over into the
    // next.
    ~LogCapture() {
        Architecture::Logger::Log::CloseAndFlush();
        Architecture::Logger::PageLog::SetBudget(nullptr);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A snapshot: lines logged later need another call.
    std::vector<Entry> Entries() const {
        std::vector<Entry> entries;
        for (const auto& logEvent : sink_->Events()) entries.emplace_back(logEvent.Level, logEvent.Message);
        return entries;
    }

private:
    std::shared_ptr<Testing::MemorySink> sink_;
};

}  // namespace Dravin::Testing
