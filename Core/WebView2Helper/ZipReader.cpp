/*
 * Opens an archive read-only through libzip, turning its error code into an exception text, and
 * releases the handle on destruction.
 */
#include "Core/WebView2Helper/ZipReader.h"

#include <stdexcept>

namespace Dravin {

ZipReader::ZipReader(const std::filesystem::path& archive) {
    int code = 0;
    archive_ = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (archive_ == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // Copied into a string before zip_error_fini releases the text that libzip returned.
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error("cannot open the archive " + archive.string() + ": " + text);
    }
}

// Discarding closes the archive without writing anything back.
ZipReader::~ZipReader() { zip_discard(archive_); }

std::string ZipReader::Error() const { return zip_strerror(archive_); }

}  // namespace Dravin
