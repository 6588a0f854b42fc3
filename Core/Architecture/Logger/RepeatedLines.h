#pragma once

#include "Core/Architecture/Async/TimerService.h"
#include "Core/Architecture/Logger/LogEventLevel.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Dravin::Architecture::Logger {

// Lines that a page can have written once per message it sends (the line of each message
// received, the refusals), held to one line a second of each kind: thousands of messages a
// second would otherwise fill the log with one line each.
//
// The first line of a kind is written. The ones that follow within the second after it are
// counted instead, and when that second is over one line of the kind's level says how many
// there were; that line starts the next second, so a flood writes one line a second. A line
// after a quiet second is written again, so whoever sends now and then loses no line. Safe
// from any thread.
class RepeatedLines final : public std::enable_shared_from_this<RepeatedLines> {
public:
    static constexpr std::chrono::seconds Second{1};

    // Counts that run on `timers`' clock, which also ends their seconds.
    static std::shared_ptr<RepeatedLines> Create(std::shared_ptr<Async::ITimerService> timers);

    RepeatedLines(const RepeatedLines&) = delete;
    RepeatedLines& operator=(const RepeatedLines&) = delete;

    // Whether the line of `kind`, at `level`, may be written now; false: it was counted.
    // `kind` is a fixed text of the program's (never one of the page's), which also names
    // the kind in the count's line.
    bool TryAdmit(std::string_view kind, LogEventLevel level);

    // Writes the count of each kind whose second is not over yet, for the log's end.
    void ReportCounted();

    // TryAdmit of the process-wide counts.
    static bool Admit(std::string_view kind, LogEventLevel level);
    // ReportCounted of the process-wide counts.
    static void ReportCurrent();
    // Replaces the process-wide counts; null gives fresh ones on the process-wide timer
    // service with the next line.
    static void SetCurrent(std::shared_ptr<RepeatedLines> lines);

private:
    struct Kind {
        std::optional<std::chrono::nanoseconds> secondEnd;
        std::uint64_t counted = 0;
        LogEventLevel level = LogEventLevel::Debug;
    };

    explicit RepeatedLines(std::shared_ptr<Async::ITimerService> timers) : timers_(std::move(timers)) {}

    void secondEnded(const std::string& kind, std::chrono::nanoseconds end);
    static void report(std::string_view kind, LogEventLevel level, std::uint64_t counted);

    const std::shared_ptr<Async::ITimerService> timers_;
    std::mutex mutex_;
    std::map<std::string, Kind, std::less<>> kinds_;
};

}  // namespace Dravin::Architecture::Logger
