/*
 * Sends multipart POST requests through libcurl, each on a detached thread. PostAsync() checks the
 * address, turns headers and form into plain strings and hands them to an HttpTransfer, whose
 * thread blocks in EasyPerform while onSend feeds the body out and onHeader and onBody gather the
 * reply. The thread then completes the task that the caller holds. Client and transfers share one
 * atomic flag: Dispose() sets it and onProgress reads it to stop a running transfer. Failures
 * found before the thread starts also come back through the task, not as a throw.
 */
#include "Core/Architecture/Http/HttpClient.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Http/Curl.h"
#include "Core/Architecture/Http/HttpAddress.h"
#include "Core/Architecture/Http/HttpRequestException.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace Dravin::Architecture::Http {

namespace {

// One request on its own easy handle and thread. It owns everything the transfer reads,
// so it may outlive the client that started it.
class HttpTransfer : public std::enable_shared_from_this<HttpTransfer> {
public:
    HttpTransfer(std::string address, bool direct, std::vector<std::string> headerLines, std::vector<std::string> body,
                 std::chrono::milliseconds timeout, std::shared_ptr<std::atomic<bool>> cancelled)
        : address_(std::move(address)),
          direct_(direct),
          headerLines_(std::move(headerLines)),
          body_(std::move(body)),
          timeout_(timeout),
          cancelled_(std::move(cancelled)) {
        // Summed while the pieces are whole: libcurl is told this size up front, and onSend
        // empties the pieces as it goes.
        for (const auto& piece : body_) bodySize_ += piece.size();
    }

    Async::Task<HttpResponseMessage> Start() {
        // The captured pointer keeps the transfer alive once the caller has let go of it.
        // shared_from_this() needs the object to be owned by a shared_ptr already, hence
        // make_shared in PostAsync().
        std::thread([self = shared_from_this()] { self->run(); }).detach();
        return completion_.GetTask();
    }

private:
    void run() {
        HttpResponseMessage response;
        std::exception_ptr failure;
        try {
            perform(response);
        } catch (...) {
            // An exception leaving the thread's function would end the process, so whatever is
            // thrown is carried to the task instead.
            failure = std::current_exception();
        }
        // Last, after the easy handle is gone: the waiter may resume right here.
        if (failure) {
            completion_.SetException(failure);
        } else {
            completion_.SetResult(std::move(response));
        }
    }

    // Sets up the handle, blocks until the transfer ends and turns libcurl's result into a filled
    // response or an exception. The handle and the header list are locals, so both are released on
    // return, before run() completes the task.
    void perform(HttpResponseMessage& response) {
        const auto& library = Curl::Library();
        std::unique_ptr<CURL, decltype(Curl::EasyCleanup)> curl(library.EasyInit(), library.EasyCleanup);
        if (!curl) throw HttpRequestException("The HTTP client cannot be started");
        std::unique_ptr<curl_slist, decltype(Curl::SlistFreeAll)> headers(nullptr, library.SlistFreeAll);
        for (const auto& line : headerLines_) {
            // A failed append returns null and leaves the existing list as it was; `headers` still
            // owns that list and frees it when the exception leaves.
            curl_slist* appended = library.SlistAppend(headers.get(), line.c_str());
            if (appended == nullptr) throw HttpRequestException("The HTTP request's headers cannot be set");
            // The first append makes the list; later ones return the same head.
            if (!headers) headers.reset(appended);
        }
        // Zeroed so that a first byte still '\0' after the transfer means libcurl wrote no text;
        // the last throw below then falls back to EasyStrerror.
        std::array<char, CURL_ERROR_SIZE> error{};
        CURL* handle = curl.get();
        library.EasySetopt(handle, CURLOPT_URL, address_.c_str());
        library.EasySetopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        library.EasySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        library.EasySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        library.EasySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        library.EasySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        library.EasySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        // This limit covers the whole transfer; libcurl takes 0 to mean no limit.
        library.EasySetopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
        // Keeps libcurl from using signals for its time-outs, which does not work with several
        // threads.
        library.EasySetopt(handle, CURLOPT_NOSIGNAL, 1L);
        // Keeps a proxy's answer to CONNECT away from onHeader, where its status line would look
        // like the server's.
        library.EasySetopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        // A proxy would see what goes to a loopback host in the clear.
        if (direct_) library.EasySetopt(handle, CURLOPT_NOPROXY, "*");
        // No post fields are set, so libcurl pulls the body through onSend; the size given below
        // lets it announce a Content-Length instead of sending chunks.
        library.EasySetopt(handle, CURLOPT_POST, 1L);
        library.EasySetopt(handle, CURLOPT_READFUNCTION, &HttpTransfer::onSend);
        library.EasySetopt(handle, CURLOPT_READDATA, this);
        library.EasySetopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize_));
        library.EasySetopt(handle, CURLOPT_HTTPHEADER, headers.get());
        library.EasySetopt(handle, CURLOPT_ERRORBUFFER, error.data());
        library.EasySetopt(handle, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
        library.EasySetopt(handle, CURLOPT_HEADERDATA, this);
        library.EasySetopt(handle, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
        library.EasySetopt(handle, CURLOPT_WRITEDATA, this);
        // Progress callbacks are off by default. Without this line onProgress would not run and
        // Dispose() could not stop a transfer under way.
        library.EasySetopt(handle, CURLOPT_NOPROGRESS, 0L);
        library.EasySetopt(handle, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::onProgress);
        library.EasySetopt(handle, CURLOPT_XFERINFODATA, this);

        const CURLcode result = library.EasyPerform(handle);
        // CURLOPT_FAILONERROR is not set, so a 404 or 500 also ends in CURLE_OK and is returned
        // with its status.
        if (result == CURLE_OK) {
            long status = 0;
            library.EasyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
            response.StatusCode = static_cast<int>(status);
            response.ReasonPhrase = std::move(reasonPhrase_);
            response.Content = std::move(content_);
            return;
        }
        if (result == CURLE_ABORTED_BY_CALLBACK && cancelled_->load()) {
            throw Basic::TaskCanceledException("The HTTP request was cancelled: its client was disposed", false);
        }
        // The division is done in double to keep fractions: 1500 ms is reported as 1.5 seconds.
        if (result == CURLE_OPERATION_TIMEDOUT) {
            throw Basic::TaskCanceledException(
                fmt::format("The HTTP request was cancelled: no complete reply within {} seconds",
                            static_cast<double>(timeout_.count()) / 1000.0),
                true);
        }
        // libcurl reports this code when onBody takes fewer bytes than it was given; the flag
        // shows that the length limit was the reason.
        if (result == CURLE_WRITE_ERROR && replyTooLong_) {
            throw HttpRequestException(
                fmt::format("The HTTP reply is longer than {} bytes", HttpClient::MaxResponseContentBufferSize));
        }
        throw HttpRequestException(error[0] != '\0' ? std::string(error.data()) : library.EasyStrerror(result));
    }

    // Keeps the reason phrase of the last status line; an interim reply's line is
    // followed by the final one.
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
        std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
            // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the phrase starts at 13.
            // "HTTP/1.1 200" has no second space and gives an empty phrase.
            const auto statusStart = line.find(' ');
            const auto reasonStart =
                statusStart == std::string_view::npos ? statusStart : line.find(' ', statusStart + 1);
            static_cast<HttpTransfer*>(self)->reasonPhrase_ =
                reasonStart == std::string_view::npos ? std::string() : std::string(line.substr(reasonStart + 1));
        }
        // Any other count would make libcurl fail the transfer, so lines that are not kept are
        // still reported as taken.
        return size * count;
    }

    // Copies the body out piece by piece and frees each piece once it is sent: nothing
    // asks for it again, since no redirect is followed and a connection is never reused.
    static std::size_t onSend(char* buffer, std::size_t size, std::size_t count, void* self) {
        auto& transfer = *static_cast<HttpTransfer*>(self);
        const std::size_t room = size * count;
        std::size_t written = 0;
        // With pieces of 10 and 5 bytes and room for 12, the first call copies 10 and 2 and leaves
        // sending_ at 1 and sent_ at 2; the next copies the other 3. An empty piece is stepped
        // over. Once the pieces run out the result is 0, which libcurl reads as the end of the
        // body.
        while (written < room && transfer.sending_ < transfer.body_.size()) {
            std::string& piece = transfer.body_[transfer.sending_];
            const std::size_t length = std::min(room - written, piece.size() - transfer.sent_);
            std::memcpy(buffer + written, piece.data() + transfer.sent_, length);
            written += length;
            transfer.sent_ += length;
            if (transfer.sent_ == piece.size()) {
                // Swapping with an empty string gives the memory back, which clear() need not do.
                std::string().swap(piece);
                ++transfer.sending_;
                transfer.sent_ = 0;
            }
        }
        return written;
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto& transfer = *static_cast<HttpTransfer*>(self);
        const std::size_t length = size * count;
        // Tested before appending, so content_ never exceeds the limit: a body of exactly 16777216
        // bytes passes, one more byte fails.
        if (transfer.content_.size() + length > HttpClient::MaxResponseContentBufferSize) {
            transfer.replyTooLong_ = true;
            return 0;  // ends the transfer
        }
        transfer.content_.append(data, length);
        return length;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        // libcurl calls this repeatedly during a transfer, even when no data moves; a non-zero
        // result ends it with CURLE_ABORTED_BY_CALLBACK.
        return static_cast<HttpTransfer*>(self)->cancelled_->load() ? 1 : 0;
    }

    std::string address_;
    // To a loopback host: past any proxy.
    bool direct_;
    std::vector<std::string> headerLines_;
    std::vector<std::string> body_;
    std::size_t bodySize_ = 0;
    // The piece being sent and how much of it is.
    std::size_t sending_ = 0;
    std::size_t sent_ = 0;
    std::chrono::milliseconds timeout_;
    // The client's own flag, not a copy of its value, so a later Dispose() is seen here.
    std::shared_ptr<std::atomic<bool>> cancelled_;
    Async::TaskCompletionSource<HttpResponseMessage> completion_;
    std::string reasonPhrase_;
    std::string content_;
    bool replyTooLong_ = false;
};

}  // namespace

HttpClient::HttpClient(std::chrono::milliseconds timeout) : timeout_(timeout) {}

HttpClient::~HttpClient() { Dispose(); }

// Only sets the flag and does not wait: transfers under way notice it at their next onProgress
// call and fail their tasks from their own threads.
void HttpClient::Dispose() noexcept { disposed_->store(true); }

Async::Task<HttpResponseMessage> HttpClient::PostAsync(const std::string& address, MultipartFormDataContent content) {
    try {
        if (disposed_->load()) throw Basic::InvalidOperationException("The HTTP client has been disposed");
        // Parsing comes first so that an unusable address fails the task before a thread is
        // started.
        const bool loopback = HttpAddress::Parse(address).IsLoopback();
        std::vector<std::string> headerLines;
        for (const auto& [name, value] : defaultHeaders_.Items()) {
            // "Name;" is how libcurl sends a header with an empty value; "Name:" would drop it.
            headerLines.push_back(value.empty() ? name + ";" : name + ": " + value);
        }
        headerLines.push_back("Content-Type: " + content.ContentType());
        // The whole body goes at once, without waiting for a "100 Continue".
        headerLines.emplace_back("Expect:");
        auto transfer = std::make_shared<HttpTransfer>(address, loopback, std::move(headerLines), content.TakeBody(),
                                                       timeout_, disposed_);
        return transfer->Start();
    } catch (...) {
        return Async::Task<HttpResponseMessage>::FromException(std::current_exception());
    }
}

}  // namespace Dravin::Architecture::Http
