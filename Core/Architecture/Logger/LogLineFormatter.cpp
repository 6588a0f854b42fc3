#include "Core/Architecture/Logger/LogLineFormatter.h"

#include <fmt/format.h>

namespace Dravin::Architecture::Logger {

namespace {

// Zero-padded to `width` digits; wider values keep all their digits.
void appendPadded(std::string& out, long long value, std::size_t width) {
    const fmt::format_int digits(value);
    if (digits.size() < width) {
        out.append(width - digits.size(), '0');
    }
    out.append(digits.data(), digits.size());
}

void appendNumber(std::string& out, long long value) {
    const fmt::format_int digits(value);
    out.append(digits.data(), digits.size());
}

}  // namespace

void LogLineFormatter::Format(const LogEvent& logEvent, std::string& out) {
    // Built piece by piece: the message is data, never a format string, so any braces in it
    // are written as they are.
    const LocalTimestamp& time = logEvent.Timestamp;
    out += '[';
    appendPadded(out, time.Year, 4);
    out += '-';
    appendPadded(out, time.Month, 2);
    out += '-';
    appendPadded(out, time.Day, 2);
    out += ' ';
    appendPadded(out, time.Hour, 2);
    out += ':';
    appendPadded(out, time.Minute, 2);
    out += ':';
    appendPadded(out, time.Second, 2);
    out += '.';
    appendPadded(out, time.Millisecond, 3);
    out += "] [";
    out += LevelCode(logEvent.Level);
    out += "] [";
    appendNumber(out, logEvent.SequenceId);
    out += " @ ";
    appendNumber(out, logEvent.ThreadId);
    out += "] ";
    out += logEvent.Message;
    out += "\r\n";
}

}  // namespace Dravin::Architecture::Logger
