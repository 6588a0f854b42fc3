/*
 * Gives a logging class its static writers at compile time, without virtual calls. The level
 * methods forward to Write, which asks Sink whether the level is on, turns the values into text on
 * the stack and hands them to Sink::dispatch as a span. The values are taken by reference, so a
 * call that is filtered out copies and converts none of them.
 */
#pragma once

#include "Core/Architecture/Logger/LogEventLevel.h"
#include "Core/Architecture/Logger/LogValue.h"

#include <array>
#include <span>
#include <string_view>

namespace Dravin::Architecture::Logger {

// The calls of a log: Write and one writer per level. The level is checked before any
// value is converted; `Sink` gives IsEnabled and a private dispatch that takes the
// converted values (it befriends this class).
template <typename Sink>
class LevelWriters {
public:
    template <typename... Values>
    static void Write(LogEventLevel level, std::string_view messageTemplate, const Values&... values) noexcept {
        if (!Sink::IsEnabled(level)) {
            return;
        }
        if constexpr (sizeof...(Values) == 0) {
            Sink::dispatch(level, messageTemplate, {});
        } else {
            // Keeps the order of the arguments, one entry for each. LogValue::From doesn't throw
            // but gives an empty entry on failure, so later values keep their positions: ("{0} of
            // {1}", 3, 7) gives "3" and "7". The array lives only until dispatch returns, so the
            // span must not be kept beyond that.
            const std::array<LogValue, sizeof...(Values)> converted{LogValue::From(values)...};
            Sink::dispatch(level, messageTemplate, converted);
        }
    }

    template <typename... Values>
    static void Verbose(std::string_view messageTemplate, const Values&... values) noexcept {
        Write(LogEventLevel::Verbose, messageTemplate, values...);
    }
    template <typename... Values>
    static void Debug(std::string_view messageTemplate, const Values&... values) noexcept {
        Write(LogEventLevel::Debug, messageTemplate, values...);
    }
    template <typename... Values>
    static void Information(std::string_view messageTemplate, const Values&... values) noexcept {
        Write(LogEventLevel::Information, messageTemplate, values...);
    }
    template <typename... Values>
    static void Warning(std::string_view messageTemplate, const Values&... values) noexcept {
        Write(LogEventLevel::Warning, messageTemplate, values...);
    }
    template <typename... Values>
    static void Error(std::string_view messageTemplate, const Values&... values) noexcept {
        Write(LogEventLevel::Error, messageTemplate, values...);
    }
    template <typename... Values>
    static void Fatal(std::string_view messageTemplate, const Values&... values) noexcept {
        Write(LogEventLevel::Fatal, messageTemplate, values...);
    }
};

}  // namespace Dravin::Architecture::Logger
