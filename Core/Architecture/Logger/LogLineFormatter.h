#pragma once

#include "Core/Architecture/Logger/LogEvent.h"

#include <string>

namespace Dravin::Architecture::Logger {

// Writes an event as one line of the log file:
// "[yyyy-MM-dd HH:mm:ss.fff] [LVL] [SequenceId @ ThreadId] message" and CR LF.
class LogLineFormatter {
public:
    // Appends the line to `out`.
    static void Format(const LogEvent& logEvent, std::string& out);
};

}  // namespace Dravin::Architecture::Logger
