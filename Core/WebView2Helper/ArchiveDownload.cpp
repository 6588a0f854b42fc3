/*
 * Fetches the runtime archive over HTTP with libcurl, writing and hashing it in the same pass, so
 * the digest comes from the received bytes without reading the file again. Run sets up the
 * transfer and blocks in it while libcurl hands each piece of the body to onData, which passes it
 * to take. The length, byte count, hash and any caught exception live in the object and are never
 * reset, so one object serves one Run.
 */
#include "Core/WebView2Helper/ArchiveDownload.h"

#include "Core/Architecture/Http/Curl.h"
#include "Core/WebView2Helper/WebView2Helper.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

namespace Dravin {

ArchiveDownload::ArchiveDownload(const std::filesystem::path& target, const DownloadProgressReceiver& progress)
    : file_(target, 0644), progress_(progress) {}

using Architecture::Http::Curl;

std::string ArchiveDownload::Run(const std::string& address) {
    const auto& library = Curl::Library();
    std::unique_ptr<CURL, decltype(Curl::EasyCleanup)> curl(library.EasyInit(), library.EasyCleanup);
    if (!curl) throw std::runtime_error("the HTTP client cannot be started");
    curl_ = curl.get();
    std::array<char, CURL_ERROR_SIZE> error{};
    library.EasySetopt(curl_, CURLOPT_URL, address.c_str());
    // Both lists are needed: the first limits the address itself, the second whatever a redirect
    // leads to.
    library.EasySetopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    library.EasySetopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    library.EasySetopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    library.EasySetopt(curl_, CURLOPT_MAXREDIRS, 5L);
    // This limit covers the whole transfer, not just the connection, so a slow but steady download
    // is also cut off.
    library.EasySetopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(WebView2Helper::DownloadTimeout.count()));
    library.EasySetopt(curl_, CURLOPT_NOSIGNAL, 1L);
    library.EasySetopt(curl_, CURLOPT_FAILONERROR, 1L);
    library.EasySetopt(curl_, CURLOPT_USERAGENT, "Dravin/" DRAVIN_VERSION);
    library.EasySetopt(curl_, CURLOPT_ERRORBUFFER, error.data());
    library.EasySetopt(curl_, CURLOPT_WRITEFUNCTION, &ArchiveDownload::onData);
    library.EasySetopt(curl_, CURLOPT_WRITEDATA, this);

    const CURLcode result = library.EasyPerform(curl_);
    // Must come before the other checks: a failed take makes libcurl report a mere write error,
    // which would hide the real cause.
    if (failure_) std::rethrow_exception(failure_);
    long status = 0;
    library.EasyGetinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    // CURLOPT_FAILONERROR covers statuses from 400 up; the range test also catches those that end
    // with CURLE_OK, such as a 304.
    if (result == CURLE_HTTP_RETURNED_ERROR || (result == CURLE_OK && (status < 200 || status > 299))) {
        throw std::runtime_error("the runtime download answered HTTP " + std::to_string(status));
    }
    if (result != CURLE_OK) {
        throw std::runtime_error("the runtime download failed: " +
                                 std::string(error[0] != '\0' ? error.data() : library.EasyStrerror(result)));
    }
    if (length_ > 0 && downloaded_ != length_) {
        throw std::runtime_error("the runtime download ended after " + std::to_string(downloaded_) + " of " +
                                 std::to_string(length_) + " bytes");
    }
    file_.Close();
    return sha_.Hex();
}

// libcurl is a C library and needs a plain function pointer, so the object travels through
// CURLOPT_WRITEDATA.
std::size_t ArchiveDownload::onData(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<ArchiveDownload*>(self)->take(data, size * count);
}

std::size_t ArchiveDownload::take(const char* data, std::size_t size) {
    // No exception may pass through libcurl's C frames, so one from the file, the hash or the
    // receiver is stored for Run to rethrow.
    try {
        if (length_ < 0) {
            curl_off_t announced = -1;
            Curl::Library().EasyGetinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            // An unannounced length becomes 0, which stops further queries and turns off both the
            // percentage reports and the length check in Run.
            length_ = announced > 0 ? static_cast<std::int64_t>(announced) : 0;
        }
        for (std::size_t offset = 0; offset < size; offset += WebView2Helper::CopyBlockSize) {
            const std::size_t block = std::min(WebView2Helper::CopyBlockSize, size - offset);
            file_.Write(data + offset, block);
            sha_.Add(data + offset, block);
            downloaded_ += static_cast<std::int64_t>(block);
            if (length_ > 0 && progress_) {
                // The download fills the first half of the scale. Multiplying first keeps the
                // integer division useful: 3,000 of 8,000 bytes gives 150,000 / 8,000 = 18.
                const auto percentage = static_cast<std::int32_t>(downloaded_ * 50 / length_);
                progress_(DownloadProgress{length_, downloaded_, percentage,
                                           "下载中... " + std::to_string(percentage) + "%"});
            }
        }
        return size;
    } catch (...) {
        failure_ = std::current_exception();
        return 0;  // ends the transfer
    }
}

}  // namespace Dravin
