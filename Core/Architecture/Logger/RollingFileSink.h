#pragma once

#include "Core/Architecture/Logger/ILogEventSink.h"
#include "Core/Architecture/Logger/LogFileName.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace Dravin::Architecture::Logger {

// Writes event lines into daily files named as LogFileName says, in one folder.
//
// A new file starts with the first event of another local day (by the event's time
// stamp) and with the first event after the current file reached the size limit, buffered
// bytes included. On opening a day's file it continues the newest existing file of that
// day, so a restart appends where the last run stopped. After each opening only the
// newest files are kept, the current one included. Lines are buffered and written out by
// a timer thread every flush interval, when the buffer fills, at a roll, at Flush and at
// Dispose.
// Files are held with an exclusive lock: a second writer on the same folder moves on to
// the next sequence number instead of mixing its lines in. No failure leaves the sink: a
// line that cannot be written is lost, and a file that cannot be deleted stays. The first
// time no file can be opened, standard error says why; the log itself cannot.
class RollingFileSink final : public ILogEventSink {
public:
    struct Settings {
        std::filesystem::path Folder{};
        std::uint64_t FileSizeLimitBytes = 10'485'760;
        std::size_t RetainedFileCountLimit = 31;
        std::chrono::milliseconds FlushInterval{1000};
        // Told the path of each file the sink opens, under its lock.
        std::function<void(const std::filesystem::path&)> FileOpened{};
    };

    explicit RollingFileSink(Settings settings);
    ~RollingFileSink() override;
    RollingFileSink(const RollingFileSink&) = delete;
    RollingFileSink& operator=(const RollingFileSink&) = delete;

    void Emit(const LogEvent& logEvent) noexcept override;
    void Flush() noexcept override;
    void Dispose() noexcept override;
    void EmitLast(const LogEvent& logEvent) noexcept override;

private:
    // With mutex_ held.
    void append(const LogEvent& logEvent) noexcept;
    void openFile(int date, int minimumSequence);
    void reportUnwritable(const std::filesystem::path& file, int openError, std::error_code folderError) noexcept;
    void closeFile() noexcept;
    void writeBuffer() noexcept;
    std::vector<LogFileName> existingFiles() const;
    void removeOldFiles(std::vector<LogFileName> files) const;
    void flushPeriodically(std::stop_token stop);

    const Settings settings_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    int fd_ = -1;
    LogFileName current_;
    std::uint64_t size_ = 0;  // bytes in the file plus bytes buffered for it
    std::string buffer_;
    bool disposed_ = false;
    bool reported_ = false;
    std::once_flag stopFlusher_;
    std::jthread flusher_;
};

}  // namespace Dravin::Architecture::Logger
