/*
 * Creates or empties a file and writes to it through a raw descriptor, turning each failed system
 * call into an exception that names the path. Write may be called repeatedly; Close comes last,
 * and after it the destructor has nothing left to do.
 */
#include "Core/WebView2Helper/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace Dravin {

// O_NOFOLLOW looks at the last path component only; links among the parent folders are for the
// caller to rule out.
OutputFile::OutputFile(const std::filesystem::path& path, mode_t mode)
    : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
    // An existing file keeps its old mode through open.
    if (::fchmod(fd_, mode) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd_);  // the destructor does not run for a constructor that throws
        throw std::system_error(error, std::generic_category(), "cannot set the mode of " + path.string());
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

void OutputFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        // write may accept fewer bytes than asked: with 100 to write and 60 taken, the next round
        // sends the remaining 40.
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + path_.string());
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputFile::Close() {
    const int fd = fd_;
    // Cleared before closing, so the destructor does not close the descriptor again when this
    // close fails and throws.
    fd_ = -1;
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "cannot write " + path_.string());
}

}  // namespace Dravin
