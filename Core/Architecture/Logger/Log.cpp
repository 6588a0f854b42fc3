/*
 * Holds the process-wide logger in an atomic shared pointer, next to a separate atomic minimum
 * level that filters calls cheaply. The two change one after the other, so a call can pass the
 * level check and still find no logger; the writers therefore test the pointer they load. That
 * loaded copy also keeps a logger alive while a call uses it, even if another thread has just
 * replaced it.
 */
#include "Core/Architecture/Logger/Log.h"

#include <stdexcept>

namespace Dravin::Architecture::Logger {

namespace {

// Never destroyed: threads may still log while static objects are torn down at exit.
std::atomic<std::shared_ptr<StructuredLogger>>& current() {
    static auto* logger = new std::atomic<std::shared_ptr<StructuredLogger>>();
    return *logger;
}

}  // namespace

void Log::SetLogger(std::shared_ptr<StructuredLogger> logger) {
    if (!logger) {
        throw std::invalid_argument("Log::SetLogger: the logger to install is null (value)");
    }
    // Read before the move below, which leaves `logger` empty.
    const int minimum = static_cast<int>(logger->MinimumLevel());
    std::shared_ptr<StructuredLogger> replaced = current().exchange(std::move(logger));
    minimumLevel_.store(minimum, std::memory_order_relaxed);
    if (replaced) {
        replaced->Dispose();
    }
}

void Log::Flush() noexcept {
    if (std::shared_ptr<StructuredLogger> logger = current().load()) {
        logger->Flush();
    }
}

void Log::CloseAndFlush() noexcept {
    minimumLevel_.store(static_cast<int>(LogEventLevel::Fatal) + 1, std::memory_order_relaxed);
    // The exchange hands the old logger to one caller only, so two concurrent closes don't both
    // dispose it.
    if (std::shared_ptr<StructuredLogger> closed = current().exchange(nullptr)) {
        closed->Dispose();
    }
}

// Doesn't consult minimumLevel_, so the last line is passed on at whatever level it has.
void Log::closeAfter(LogEventLevel level, std::string_view messageTemplate, std::span<const LogValue> values) noexcept {
    minimumLevel_.store(static_cast<int>(LogEventLevel::Fatal) + 1, std::memory_order_relaxed);
    if (std::shared_ptr<StructuredLogger> closed = current().exchange(nullptr)) {
        closed->WriteLastAndDispose(level, messageTemplate, values);
    }
}

void Log::dispatch(LogEventLevel level, std::string_view messageTemplate, std::span<const LogValue> values) noexcept {
    if (std::shared_ptr<StructuredLogger> logger = current().load()) {
        logger->Write(level, messageTemplate, values);
    }
}

}  // namespace Dravin::Architecture::Logger
