/*
 * Appends log lines to numbered files per date in one folder, rolling to the next number when a
 * file is full. Lines are formatted into a buffer that reaches the file when it holds 64 KiB, when
 * the flusher thread wakes, on Flush, or when the file is closed. Lines that cannot be written are
 * added up in lost_ and reported through settings_.LinesLost once a later buffer is written whole.
 * mutex_ guards the file, the buffer and the counts, and that report runs after it is released.
 */
#include "Core/Architecture/Logger/RollingFileSink.h"

#include "Core/Architecture/Logger/LogLineFormatter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <iterator>
#include <utility>

namespace Dravin::Architecture::Logger {

namespace {

// Checked after a line is added, so the buffer can exceed this by part of a line.
constexpr std::size_t bufferCapacity = 64 * 1024;
// Files already full or held by another writer are skipped at most this many times per event.
constexpr int maxOpenAttempts = 3;

}  // namespace

RollingFileSink::RollingFileSink(Settings settings) : settings_(std::move(settings)) {
    buffer_.reserve(bufferCapacity);
    // Started last, since the thread uses the settings and the buffer at once.
    flusher_ = std::jthread([this](std::stop_token stop) { flushPeriodically(std::move(stop)); });
}

RollingFileSink::~RollingFileSink() { Dispose(); }

// Takes toReport_ out under the lock but reports after it, so a LinesLost callback that logs
// through this sink does not wait for a mutex its own thread holds. `work` must not throw, as that
// would end the program here.
template <typename Work>
void RollingFileSink::lockedThenReport(Work&& work) noexcept {
    std::optional<LostLines> lost;
    {
        std::lock_guard lock(mutex_);
        work();
        lost = std::exchange(toReport_, std::nullopt);
    }
    report(std::move(lost));
}

void RollingFileSink::Emit(const LogEvent& logEvent) noexcept {
    lockedThenReport([&] {
        if (!disposed_) append(logEvent);
    });
}

void RollingFileSink::EmitLast(const LogEvent& logEvent) noexcept {
    {
        std::lock_guard lock(mutex_);
        if (disposed_) {
            return;
        }
        append(logEvent);
        // Whatever comes in from now on would follow the last line.
        disposed_ = true;
    }
    // The last line may still be in the buffer; closing the file writes it.
    Dispose();
}

void RollingFileSink::append(const LogEvent& logEvent) noexcept {
    try {
        const int date = logEvent.Timestamp.DateKey();
        int openError = 0;
        // A different date switches files, even an earlier one.
        if (fd_ < 0 || current_.Date != date) openError = openFile(date, 0);
        // The limit is checked before a line is added, so a file can pass it by one line: at a
        // limit of 1000 and a size of 990, a line of 50 bytes still goes in and the next one
        // rolls. If the attempts run out on full files, the line goes into the last one opened.
        for (int attempt = 0; fd_ >= 0 && size_ >= settings_.FileSizeLimitBytes && attempt < maxOpenAttempts;
             ++attempt) {
            openError = openFile(date, current_.Sequence + 1);
        }
        if (fd_ < 0) {
            lose(1, openError);
            return;
        }
        const std::size_t before = buffer_.size();
        LogLineFormatter::Format(logEvent, buffer_);
        // size_ includes bytes still in the buffer, so the limit works without writing them out
        // first.
        size_ += buffer_.size() - before;
        lineEnds_.push_back(buffer_.size());
        if (buffer_.size() >= bufferCapacity) {
            writeBuffer();
        }
    } catch (...) {
        // Out of memory while formatting: the line is lost, the caller goes on.
    }
}

void RollingFileSink::Flush() noexcept {
    lockedThenReport([&] { writeBuffer(); });
}

void RollingFileSink::Dispose() noexcept {
    // The flusher needs mutex_ to finish its round, so joining it with the lock held would
    // deadlock. call_once lets Dispose run again, from the destructor for instance, without a
    // second join.
    std::call_once(stopFlusher_, [this] {
        flusher_.request_stop();
        flusher_.join();
    });
    lockedThenReport([&] {
        closeFile();
        disposed_ = true;
    });
}

// Returns 0, or the errno value that explains why no file is open. Needs mutex_ held. The old file
// is closed first, so its buffered lines still go to it.
int RollingFileSink::openFile(int date, int minimumSequence) {
    // Another file of the day this sink last wrote (after a failure, or as its file is full)
    // rolls within that day.
    const bool sameDay = first_ && current_.Date == date;
    closeFile();
    std::error_code folderError;
    std::filesystem::create_directories(settings_.Folder, folderError);

    std::vector<LogFileName> files = existingFiles();
    // Starts at the day's highest number and fills no gaps: with 0, 1 and 4 present and a minimum
    // of 0, it opens 4.
    int sequence = minimumSequence;
    for (const LogFileName& file : files) {
        if (file.Date == date) {
            sequence = std::max(sequence, file.Sequence);
        }
    }
    for (int attempt = 0; attempt < maxOpenAttempts; ++attempt, ++sequence) {
        const LogFileName name{date, sequence};
        const std::filesystem::path path = settings_.Folder / name.ToString();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int error = errno;
            reportUnwritable(path, error, folderError);
            return error;
        }
        // Another writer holds this file; a file system without locks is used as it is.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            // The loop moves on to the next number: if 4 is held, 5 and then 6 are tried.
            continue;
        }
        struct stat status {};
        // An existing file is continued, so its bytes count towards the limit.
        size_ = ::fstat(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
        fd_ = fd;
        current_ = name;
        // Set once and kept for the sink's life; removeOldFiles spares this file.
        if (!first_) first_ = name;
        removeOldFiles(std::move(files), sameDay);
        // Called with mutex_ held, so the callback must not call back into this sink.
        if (settings_.FileOpened) settings_.FileOpened(path);
        return 0;
    }
    return EWOULDBLOCK;
}

void RollingFileSink::reportUnwritable(const std::filesystem::path& file, int openError,
                                       std::error_code folderError) noexcept {
    // Told once per sink, since append tries to open a file again with each line while none is
    // open.
    if (reported_) {
        return;
    }
    reported_ = true;
    try {
        std::error_code ignored;
        const auto folder = std::filesystem::status(settings_.Folder, ignored);
        std::string why;
        if (std::filesystem::exists(folder) && !std::filesystem::is_directory(folder)) {
            why = settings_.Folder.string() + " is not a folder";
        } else if (folderError) {
            why = "the folder " + settings_.Folder.string() + " cannot be created (" + folderError.message() + ")";
        } else {
            why = file.string() + " cannot be opened (" + std::generic_category().message(openError) + ")";
        }
        fmt::print(stderr, "dravin: logs are not written: {}\n", why);
    } catch (...) {
        // Standard error is gone as well: nobody can be told.
    }
}

void RollingFileSink::closeFile() noexcept {
    if (fd_ < 0) {
        return;
    }
    // Must come before the close, which also gives up the file's lock.
    writeBuffer();
    ::close(fd_);
    fd_ = -1;
}

void RollingFileSink::writeBuffer() noexcept {
    if (buffer_.empty()) {
        return;
    }
    // What the file held before this buffer: a size_ of 5000 with 1200 buffered gives 3800. The
    // minimum keeps the subtraction from wrapping.
    const std::uint64_t inFile = size_ - std::min<std::uint64_t>(size_, buffer_.size());
    std::size_t written = 0;
    int error = EBADF;
    while (fd_ >= 0 && written < buffer_.size()) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped.
        const ssize_t count = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    if (written < buffer_.size()) {
        // A line written in part is taken back, so the line after the gap starts a line.
        const auto whole = std::upper_bound(lineEnds_.begin(), lineEnds_.end(), written);
        // With line ends 40, 90 and 150 and 100 bytes written, `whole` points at 150 and 90 bytes
        // are kept: 10 are cut off and one line counts as lost.
        const std::size_t kept = whole == lineEnds_.begin() ? 0 : *std::prev(whole);
        if (kept < written && fd_ >= 0) {
            (void)::ftruncate(fd_, static_cast<off_t>(inFile + kept));
        }
        lose(static_cast<std::uint64_t>(lineEnds_.end() - whole), error);
        // Bytes that could not be written are dropped and no longer count towards the file's size.
        size_ = inFile + kept;
    } else if (lost_.lines > 0) {
        // Handed over only when a buffer got through, for the holder of the lock to report after
        // releasing it.
        toReport_ = std::exchange(lost_, LostLines{});
    }
    // Emptied after a failure too, so the buffer does not grow while the disk refuses writes.
    buffer_.clear();
    lineEnds_.clear();
}

void RollingFileSink::lose(std::uint64_t lines, int error) noexcept {
    if (lines == 0) {
        return;
    }
    // Only the first failure's reason is kept until the count is handed over.
    if (lost_.lines == 0) {
        try {
            lost_.why = std::generic_category().message(error);
        } catch (...) {
            // Out of memory for the reason: the count still goes.
        }
    }
    lost_.lines += lines;
}

void RollingFileSink::report(std::optional<LostLines> lost) const noexcept {
    if (!lost || !settings_.LinesLost) {
        return;
    }
    try {
        settings_.LinesLost(lost->lines, lost->why);
    } catch (...) {
        // Whoever is told may fail too; the sink goes on.
    }
}

// Names that LogFileName does not parse are left out, so foreign files in the folder are neither
// numbered after nor removed. An error ends the listing with what was found so far.
std::vector<LogFileName> RollingFileSink::existingFiles() const {
    std::vector<LogFileName> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(settings_.Folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) {
            continue;
        }
        if (auto name = LogFileName::Parse(it->path().filename().native())) {
            files.push_back(*name);
        }
    }
    return files;
}

void RollingFileSink::removeOldFiles(std::vector<LogFileName> files, bool sameDay) const {
    std::erase(files, current_);
    // The open file takes one place, and first_ another if it is a different file still present: a
    // limit of 5 then leaves 3 others. A limit of 0 counts as 1.
    std::size_t keep = std::max<std::size_t>(settings_.RetainedFileCountLimit, 1) - 1;
    if (first_ && *first_ != current_ && std::erase(files, *first_) > 0) {
        keep -= std::min<std::size_t>(keep, 1);
    }
    if (files.size() <= keep) {
        return;
    }
    std::sort(files.begin(), files.end());
    std::size_t excess = files.size() - keep;
    for (const LogFileName& file : files) {
        if (excess == 0) {
            break;
        }
        // One day's lines, however many, never push an earlier day out.
        if (sameDay && file.Date != current_.Date) {
            // A skipped file does not lower `excess`, so more files than the limit may remain
            // until a file of another day is opened.
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove(settings_.Folder / file.ToString(), ignored);
        --excess;
    }
}

void RollingFileSink::flushPeriodically(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        // The predicate is always false, so only the interval or a stop request ends the wait; the
        // mutex is free meanwhile.
        wake_.wait_for(lock, stop, settings_.FlushInterval, [] { return false; });
        // After a stop request the rest is left to Dispose, which writes the buffer as it closes
        // the file.
        if (!stop.stop_requested()) {
            writeBuffer();
            if (auto lost = std::exchange(toReport_, std::nullopt)) {
                lock.unlock();
                report(std::move(lost));
                lock.lock();
            }
        }
    }
}

}  // namespace Dravin::Architecture::Logger
