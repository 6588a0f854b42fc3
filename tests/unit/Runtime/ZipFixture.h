/*
 * Makes ZIP archives for tests with libzip and hashes bytes with OpenSSL. MakeZip goes through a
 * file in its own temporary folder and returns that file's bytes, so nothing stays on disk. Entry
 * names are passed on unchecked, which lets a test build archives with misplaced or absolute
 * paths.
 */
#pragma once

#include "fixtures/TempFolder.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Dravin::Testing {

struct ZipEntry {
    std::string Name;
    std::string Content;
    // Type and permission bits as a Unix archiver records them; absent: none recorded.
    std::optional<mode_t> Mode;
};

// The bytes of a ZIP archive holding `entries` in order.
inline std::string MakeZip(const std::vector<ZipEntry>& entries) {
    TempFolder folder;
    const auto file = folder.Path() / "archive.zip";
    int code = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) throw std::runtime_error("cannot create a test archive");
    for (const auto& entry : entries) {
        // The last argument 0 leaves the buffer with the caller: libzip reads it only in
        // zip_close, so `entries` must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entry.Content.data(), entry.Content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.Name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A source belongs to the archive only once it has been added, so after a failed add
            // it must be freed separately.
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + entry.Name + " to a test archive");
        }
        if (entry.Mode) {
            // The Unix mode sits in the upper 16 bits: S_IFREG | 0644 is 0x81A4 and becomes
            // 0x81A40000.
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(*entry.Mode) << 16);
        }
    }
    // The archive is written here and not earlier, so the file can be read only after this
    // succeeds.
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write a test archive");
    return TempFolder::ReadAll(file);
}

inline std::string Sha256Hex(const std::string& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    std::string hex;
    // High half first, so byte 0x0A gives "0a"; SHA-256's 32 bytes give 64 digits.
    for (unsigned int i = 0; i < length; ++i) {
        static constexpr char digits[] = "0123456789abcdef";
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace Dravin::Testing
