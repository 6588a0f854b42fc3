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
    try {
        LogEvent logEvent{clock_(), level, MessageTemplateRenderer::Render(messageTemplate, values)};
        enricher_.Enrich(logEvent);
        sink_->Emit(logEvent);
    } catch (...) {
        // Logging never fails towards the caller; the event is lost.
    }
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
