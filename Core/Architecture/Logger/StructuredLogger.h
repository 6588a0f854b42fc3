#pragma once

#include "Core/Architecture/Logger/ILogEventSink.h"
#include "Core/Architecture/Logger/LocalTimestamp.h"
#include "Core/Architecture/Logger/LogLayouts/SequenceIdEnricher.h"
#include "Core/Architecture/Logger/LogValue.h"

#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace Dravin::Architecture::Logger {

// A logger: drops events below its minimum level, renders the message, stamps time,
// sequence number and thread id, and hands the event to its one sink.
class StructuredLogger {
public:
    struct Settings {
        LogEventLevel MinimumLevel = LogEventLevel::Debug;
        std::shared_ptr<ILogEventSink> Sink{};
        // Empty members take the real sources: the local wall clock and ThreadId.
        std::function<LocalTimestamp()> Clock{};
        std::int64_t FirstSequenceId = 1;
        LogLayouts::SequenceIdEnricher::ThreadIdSource ThreadId{};
    };

    explicit StructuredLogger(Settings settings);

    LogEventLevel MinimumLevel() const noexcept { return minimumLevel_; }
    bool IsEnabled(LogEventLevel level) const noexcept { return level >= minimumLevel_; }

    void Write(LogEventLevel level, std::string_view messageTemplate, std::span<const LogValue> values) noexcept;

    // Writes out what the sink buffers; the sink goes on taking events.
    void Flush() noexcept;

    // Flushes and closes the sink; later events are dropped.
    void Dispose() noexcept;

    // Writes the event as the sink's last, then flushes and closes the sink as Dispose
    // does: an event of another thread that comes later is dropped.
    void WriteLastAndDispose(LogEventLevel level, std::string_view messageTemplate,
                             std::span<const LogValue> values) noexcept;

private:
    // Rendered, stamped and enriched. Throws only when memory runs out.
    LogEvent eventOf(LogEventLevel level, std::string_view messageTemplate, std::span<const LogValue> values);

    const LogEventLevel minimumLevel_;
    const std::shared_ptr<ILogEventSink> sink_;
    const std::function<LocalTimestamp()> clock_;
    LogLayouts::SequenceIdEnricher enricher_;
};

}  // namespace Dravin::Architecture::Logger
