#pragma once

#include "Core/WebView2Helper/DownloadProgress.h"
#include "Core/WebView2Helper/OutputFile.h"
#include "Core/WebView2Helper/Sha256Digest.h"

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

namespace Dravin {

// One GET of the runtime archive, streamed into a file.
class ArchiveDownload {
public:
    ArchiveDownload(const std::filesystem::path& target, const DownloadProgressReceiver& progress);

    // Gives the SHA-256 of the body. Fails on a transfer error, a time-out, a status
    // other than success and a body shorter than its announced length.
    std::string Run(const std::string& address);

private:
    static std::size_t onData(char* data, std::size_t size, std::size_t count, void* self);
    std::size_t take(const char* data, std::size_t size);

    OutputFile file_;
    const DownloadProgressReceiver& progress_;
    Sha256Digest sha_;
    CURL* curl_ = nullptr;
    std::int64_t length_ = -1;  // unknown until the first data
    std::int64_t downloaded_ = 0;
    std::exception_ptr failure_;
};

}  // namespace Dravin
