#pragma once

#include <string_view>

namespace Dravin::Architecture::Logger {

// Lowest first; the numeric order is the filtering order.
enum class LogEventLevel { Verbose, Debug, Information, Warning, Error, Fatal };

// The three-letter code a log line shows.
constexpr std::string_view LevelCode(LogEventLevel level) noexcept {
    switch (level) {
    case LogEventLevel::Verbose:
        return "VRB";
    case LogEventLevel::Debug:
        return "DBG";
    case LogEventLevel::Information:
        return "INF";
    case LogEventLevel::Warning:
        return "WRN";
    case LogEventLevel::Error:
        return "ERR";
    case LogEventLevel::Fatal:
        return "FTL";
    }
    return "???";
}

}  // namespace Dravin::Architecture::Logger
