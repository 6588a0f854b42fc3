#pragma once

#include "Core/Architecture/Logger/LevelWriters.h"
#include "Core/Architecture/Logger/LogValue.h"
#include "Core/Architecture/Logger/StructuredLogger.h"

#include <array>
#include <atomic>
#include <memory>
#include <span>
#include <string_view>

namespace Dravin::Architecture::Logger {

// The process-wide logger. Until a logger is installed (LogHelper::ConfigureLogger) every
// call is accepted and nothing is written.
//
// The level is checked before any value is converted or the message rendered, so a call
// below the minimum level costs one atomic load. Texts built before the call (fmt::format
// and the like) are still built: guard costly ones with IsEnabled.
//
// The template is never used as a format string, so any text may be passed, braces and
// all; see MessageTemplateRenderer for the holes. No call throws.
class Log : public LevelWriters<Log> {
public:
    static bool IsEnabled(LogEventLevel level) noexcept {
        return static_cast<int>(level) >= minimumLevel_.load(std::memory_order_relaxed);
    }

    // Installs the process-wide logger. The one it replaces is flushed and closed.
    // Throws std::invalid_argument for a null logger.
    static void SetLogger(std::shared_ptr<StructuredLogger> logger);

    // Writes out what the logger buffers, so that a reader of the log file sees every line
    // logged so far.
    static void Flush() noexcept;

    // Flushes and closes the logger and goes back to writing nothing. Call it before the
    // process ends, also on the fast exit path, or the last second's lines are lost.
    static void CloseAndFlush() noexcept;

    // Writes one more line at `level` and then closes as CloseAndFlush does. No line that
    // any thread logs later reaches the log, so this one is its last.
    template <typename... Values>
    static void CloseAndFlushAfter(LogEventLevel level, std::string_view messageTemplate,
                                   const Values&... values) noexcept {
        if constexpr (sizeof...(Values) == 0) {
            closeAfter(level, messageTemplate, {});
        } else {
            const std::array<LogValue, sizeof...(Values)> converted{LogValue::From(values)...};
            closeAfter(level, messageTemplate, converted);
        }
    }

private:
    friend class LevelWriters<Log>;
    static void dispatch(LogEventLevel level, std::string_view messageTemplate,
                         std::span<const LogValue> values) noexcept;
    static void closeAfter(LogEventLevel level, std::string_view messageTemplate,
                           std::span<const LogValue> values) noexcept;

    // Above every level while no logger is installed.
    static inline std::atomic<int> minimumLevel_{static_cast<int>(LogEventLevel::Fatal) + 1};
};

}  // namespace Dravin::Architecture::Logger
