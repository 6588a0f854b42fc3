/*
 * Ties a libzip handle to a scope, so that the archive is released on every way out, exceptions
 * included.
 */
#pragma once

#include <zip.h>

#include <filesystem>
#include <string>

namespace Dravin {

// One ZIP archive opened for reading.
class ZipReader {
public:
    explicit ZipReader(const std::filesystem::path& archive);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Borrowed: it must not be closed by the caller or used after the reader is gone.
    zip_t* Get() const { return archive_; }
    std::string Error() const;

private:
    zip_t* archive_ = nullptr;
};

}  // namespace Dravin
