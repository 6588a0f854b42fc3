#pragma once

#include "Core/Architecture/Logger/ILogEventSink.h"
#include "Core/Architecture/Logger/LogFileName.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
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
// day, so a restart appends where the last run stopped.
// After each opening at most the retained count of files is kept, the newest. The file
// this sink opened first, which holds its run's first lines, is never deleted by it, and a
// further file of the same day deletes only older files of that day: however much one day
// logs, the files of earlier days stay (the folder may then hold one file more than the
// count). Lines are buffered and written out by a timer thread every flush interval, when
// the buffer fills, at a roll, at Flush and at Dispose.
// Files are held with an exclusive lock: a second writer on the same folder moves on to
// the next sequence number instead of mixing its lines in. No failure leaves the sink: a
// line that cannot be written is lost (a line written in part is taken back, so the file
// keeps whole lines), and a file that cannot be deleted stays. The first time no file can
// be opened, standard error says why; once lines are written again after lost ones,
// LinesLost is told how many were lost.
class RollingFileSink final : public ILogEventSink {
public:
    struct Settings {
        std::filesystem::path Folder{};
        std::uint64_t FileSizeLimitBytes = 10'485'760;
        std::size_t RetainedFileCountLimit = 31;
        std::chrono::milliseconds FlushInterval{1000};
        // Told the path of each file the sink opens, under its lock.
        std::function<void(const std::filesystem::path&)> FileOpened{};
        // Told, outside its lock, how many lines were lost and why the first was, once a
        // line after them is written.
        std::function<void(std::uint64_t lines, const std::string& why)> LinesLost{};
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
    struct LostLines {
        std::uint64_t lines = 0;
        std::string why;
    };

    // With mutex_ held.
    void append(const LogEvent& logEvent) noexcept;
    // Returns why no file could be opened, 0 when one was.
    int openFile(int date, int minimumSequence);
    void reportUnwritable(const std::filesystem::path& file, int openError, std::error_code folderError) noexcept;
    void closeFile() noexcept;
    void writeBuffer() noexcept;
    void lose(std::uint64_t lines, int error) noexcept;
    std::vector<LogFileName> existingFiles() const;
    void removeOldFiles(std::vector<LogFileName> files, bool sameDay) const;
    void flushPeriodically(std::stop_token stop);

    // Without mutex_ held.
    void report(std::optional<LostLines> lost) const noexcept;
    // Does `work` with mutex_ held, then reports the lines it found lost.
    template <typename Work>
    void lockedThenReport(Work&& work) noexcept;

    const Settings settings_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    int fd_ = -1;
    LogFileName current_;
    std::optional<LogFileName> first_;  // the file of this sink's first lines
    std::uint64_t size_ = 0;            // bytes in the file plus bytes buffered for it
    std::string buffer_;
    std::vector<std::size_t> lineEnds_;  // where each line in buffer_ ends
    LostLines lost_;                     // since the last line written
    std::optional<LostLines> toReport_;
    bool disposed_ = false;
    bool reported_ = false;
    std::once_flag stopFlusher_;
    std::jthread flusher_;
};

}  // namespace Dravin::Architecture::Logger
