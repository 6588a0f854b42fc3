#pragma once

#include "Core/Architecture/Logger/Log.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <string_view>

namespace Dravin::Architecture::Logger {

// Sets up the process-wide logger and offers the level wrappers over it.
class LogHelper {
public:
    static constexpr std::string_view OUTPUT_TEMPLATE =
        "[{Timestamp:yyyy-MM-dd HH:mm:ss.fff}] [{Level:u3}] [{SequenceId} @ {ThreadId}] {Message:lj}{NewLine}{Exception}";

    // Installs the logger: minimum level Debug, lines as OUTPUT_TEMPLATE into the rolling
    // files of `folder` (the application passes "Logs" of its local data folder). Never
    // fails: when the folder cannot be written, lines are lost and standard error says
    // why, once; the first line written after lost ones is followed by one Warning line
    // with their number. `fileOpened` learns the path of each log file as it is opened.
    static void ConfigureLogger(const std::filesystem::path& folder,
                                std::function<void(const std::filesystem::path&)> fileOpened = {});

    // Below the minimum level: never written.
    template <typename... Values>
    static void Trace(std::string_view messageTemplate, const Values&... values) noexcept {
        Log::Verbose(messageTemplate, values...);
    }
    template <typename... Values>
    static void Debug(std::string_view messageTemplate, const Values&... values) noexcept {
        Log::Debug(messageTemplate, values...);
    }
    template <typename... Values>
    static void Info(std::string_view messageTemplate, const Values&... values) noexcept {
        Log::Information(messageTemplate, values...);
    }
    template <typename... Values>
    static void Warn(std::string_view messageTemplate, const Values&... values) noexcept {
        Log::Warning(messageTemplate, values...);
    }
    // Also the form Error(text, exception): the exception is the template's one value, so
    // its text shows only where the template has a hole for it.
    template <typename... Values>
    static void Error(std::string_view messageTemplate, const Values&... values) noexcept {
        Log::Error(messageTemplate, values...);
    }

    // The exception's full text is the template and the exception its one value; a null
    // exception writes an empty message.
    static void Error(const std::exception_ptr& exception) noexcept;
    static void Error(const std::exception& exception) noexcept;
};

}  // namespace Dravin::Architecture::Logger
