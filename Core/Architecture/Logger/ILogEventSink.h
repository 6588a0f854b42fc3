#pragma once

#include "Core/Architecture/Logger/LogEvent.h"

namespace Dravin::Architecture::Logger {

// Where events end up. Called from any thread; must never fail towards the caller.
class ILogEventSink {
public:
    virtual ~ILogEventSink() = default;

    virtual void Emit(const LogEvent& logEvent) noexcept = 0;

    // Writes out whatever is buffered, before a reader of the sink's output looks at it.
    virtual void Flush() noexcept {}

    // Writes out whatever is buffered and stops taking events.
    virtual void Dispose() noexcept = 0;

    // Takes `logEvent` as its last event and disposes: an event that another thread hands
    // over later is dropped, so nothing follows it. The default suits sinks that keep no
    // order between threads.
    virtual void EmitLast(const LogEvent& logEvent) noexcept {
        Emit(logEvent);
        Dispose();
    }
};

}  // namespace Dravin::Architecture::Logger
