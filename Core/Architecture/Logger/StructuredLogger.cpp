/*
 * Turns a log call into an event and hands it to the one sink. Write passes the level check before
 * the message is rendered, so a dropped event costs neither rendering nor a sequence number. The
 * other calls go straight to the sink, and without a sink they do nothing.
 */
#include "Core/Architecture/Logger/StructuredLogger.h"

#include "Core/Architecture/Logger/MessageTemplateRenderer.h"

namespace Dravin::Architecture::Logger {

StructuredLogger::StructuredLogger(Settings settings)
    : minimumLevel_(settings.MinimumLevel),
      sink_(std::move(settings.Sink)),
      clock_(settings.Clock ? std::move(settings.Clock) : std::function<LocalTimestamp()>(&LocalTimestamp::Now)),
      enricher_(settings.FirstSequenceId, std::move(settings.ThreadId)) {}

void StructuredLogger::Write(LogEventLevel level, std::string_view messageTemplate,
                             std::span<const LogValue> values) noexcept {
    if (!IsEnabled(level) || !sink_) {
        return;
    }
    // Building the event allocates and may throw, and an exception leaving a noexcept method would
    // end the process.
    try {
        sink_->Emit(eventOf(level, messageTemplate, values));
    } catch (...) {
        // Logging never fails towards the caller; the event is lost.
    }
}

void StructuredLogger::WriteLastAndDispose(LogEventLevel level, std::string_view messageTemplate,
                                           std::span<const LogValue> values) noexcept {
    if (!sink_) {
        return;
    }
    if (IsEnabled(level)) {
        try {
            // EmitLast closes the sink itself, so this path returns without Dispose. A level below
            // the minimum, or a throw while building the event, falls through to Dispose below.
            sink_->EmitLast(eventOf(level, messageTemplate, values));
            return;
        } catch (...) {
            // The line is lost; the sink is closed all the same.
        }
    }
    sink_->Dispose();
}

LogEvent StructuredLogger::eventOf(LogEventLevel level, std::string_view messageTemplate,
                                   std::span<const LogValue> values) {
    LogEvent logEvent{clock_(), level, MessageTemplateRenderer::Render(messageTemplate, values)};
    // Runs after rendering, so an event whose rendering throws is never enriched.
    enricher_.Enrich(logEvent);
    return logEvent;
}

void StructuredLogger::Flush() noexcept {
    if (sink_) {
        sink_->Flush();
    }
}

void StructuredLogger::Dispose() noexcept {
    if (sink_) {
        sink_->Dispose();
    }
}

}  // namespace Dravin::Architecture::Logger
