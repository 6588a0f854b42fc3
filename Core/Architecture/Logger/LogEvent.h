#pragma once

#include "Core/Architecture/Logger/LocalTimestamp.h"
#include "Core/Architecture/Logger/LogEventLevel.h"

#include <cstdint>
#include <string>

namespace Dravin::Architecture::Logger {

// One event that passed the minimum level, with its message already rendered.
struct LogEvent {
    LocalTimestamp Timestamp;
    LogEventLevel Level = LogEventLevel::Information;
    std::string Message;
    std::int64_t SequenceId = 0;
    std::int32_t ThreadId = 0;
};

}  // namespace Dravin::Architecture::Logger
