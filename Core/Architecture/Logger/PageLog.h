#pragma once

#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/PageLogBudget.h"

#include <array>
#include <memory>
#include <span>
#include <string_view>

namespace Dravin::Architecture::Logger {

// The log lines that the page writes or that quote it: its console lines and its texts in
// the lines about its messages. They are written as Log writes them, but all of them draw
// on one PageLogBudget, so that past it they are counted instead of written; the program's
// own lines go to Log and are never held back. The page's texts still go through
// UntrustedText::ForLog first.
class PageLog {
public:
    template <typename... Values>
    static void Write(LogEventLevel level, std::string_view messageTemplate, const Values&... values) noexcept {
        if (!Log::IsEnabled(level)) {
            return;
        }
        if constexpr (sizeof...(Values) == 0) {
            write(level, messageTemplate, {});
        } else {
            const std::array<LogValue, sizeof...(Values)> converted{LogValue::From(values)...};
            write(level, messageTemplate, converted);
        }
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

    // Replaces the budget the page's lines share; null gives them a fresh one on the
    // process-wide timer service with the next line.
    static void SetBudget(std::shared_ptr<PageLogBudget> budget);

private:
    static void write(LogEventLevel level, std::string_view messageTemplate,
                      std::span<const LogValue> values) noexcept;
};

}  // namespace Dravin::Architecture::Logger
