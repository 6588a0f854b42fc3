#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>

namespace Dravin {

// A file written through a descriptor, closed at the end of the scope. It is never
// opened through a link, and an existing file is emptied and given `mode`.
class OutputFile {
public:
    OutputFile(const std::filesystem::path& path, mode_t mode);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const char* data, std::size_t size);
    // Closes now, so that a failed close is reported.
    void Close();

private:
    std::filesystem::path path_;
    int fd_;
};

}  // namespace Dravin
