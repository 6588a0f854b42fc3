/*
 * Wires the rolling file sink into a StructuredLogger, installs it through Log, and logs
 * exceptions by their full text.
 */
#include "Core/Architecture/Logger/LogHelper.h"

#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/RollingFileSink.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Dravin::Architecture::Logger {

void LogHelper::ConfigureLogger(const std::filesystem::path& folder,
                                std::function<void(const std::filesystem::path&)> fileOpened) {
    RollingFileSink::Settings files;
    files.Folder = folder;
    files.FileOpened = std::move(fileOpened);
    // Reports the loss through Log itself, so the notice goes to whichever logger is installed
    // when the sink calls back.
    files.LinesLost = [](std::uint64_t lines, const std::string& why) {
        Log::Warning("{0} log lines were lost: the log file could not be written ({1})", lines, why);
    };
    // Debug as minimum drops Verbose, the level LogHelper::Trace writes at.
    Log::SetLogger(std::make_shared<StructuredLogger>(StructuredLogger::Settings{
        .MinimumLevel = LogEventLevel::Debug,
        .Sink = std::make_shared<RollingFileSink>(std::move(files)),
    }));
}

namespace {

// The full text is built only when the line will be written.
template <typename Exception>
void errorWithFullText(const Exception& exception) noexcept {
    // Log::Error checks the level too, but only after its arguments, the costly text included,
    // have been built.
    if (!Log::IsEnabled(LogEventLevel::Error)) {
        return;
    }
    try {
        Log::Error(ExceptionText::FullText(exception), exception);
    } catch (...) {
        // Out of memory for the text: nothing to write.
    }
}

}  // namespace

// The argument's type selects the FullText overload inside the template; this one accepts a null
// pointer.
void LogHelper::Error(const std::exception_ptr& exception) noexcept { errorWithFullText(exception); }

void LogHelper::Error(const std::exception& exception) noexcept { errorWithFullText(exception); }

}  // namespace Dravin::Architecture::Logger
