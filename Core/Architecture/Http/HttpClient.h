#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Http/HttpRequestHeaders.h"
#include "Core/Architecture/Http/HttpResponseMessage.h"
#include "Core/Architecture/Http/MultipartFormDataContent.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace Dravin::Architecture::Http {

// A small HTTP/1.1 client on libcurl. Each request has a connection of its own, made on
// a thread of its own (never a pool thread: the pool runs the timers); the returned task
// completes on that thread, so a caller that awaits it on the UI thread resumes there.
//
// Requests verify the server's certificate and host name, go through the proxy that the
// environment's proxy variables name (but those to a loopback host, which stay on this
// machine), speak only http and https and follow no redirect: a 3xx reply is a reply like
// any other. Not for concurrent use while its default headers are being changed; a
// request takes a copy of them when it starts.
class HttpClient {
public:
    // The longest reply body a request takes in.
    static constexpr std::size_t MaxResponseContentBufferSize = 16 * 1024 * 1024;

    // `timeout` bounds each whole request, from connecting to the reply's last byte.
    explicit HttpClient(std::chrono::milliseconds timeout);
    // Disposes the client.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    std::chrono::milliseconds Timeout() const noexcept { return timeout_; }
    HttpRequestHeaders& DefaultRequestHeaders() noexcept { return defaultHeaders_; }

    // POSTs `content` with the default headers to `address`. The request takes the form
    // over and lets go of each piece of its body once sent. A reply of any status is a
    // result. The task fails with HttpRequestException when the request cannot be sent or
    // its reply not received (no connection, a broken one, a reply longer than
    // MaxResponseContentBufferSize), with TaskCanceledException when the time-out runs out
    // (IsTimeout) or the client is disposed while the request is under way, with
    // ArgumentException for an address that is not http or https, and with
    // InvalidOperationException for a client already disposed.
    Async::Task<HttpResponseMessage> PostAsync(const std::string& address, MultipartFormDataContent content);

    // Cancels the requests under way and refuses later ones.
    void Dispose() noexcept;

private:
    std::chrono::milliseconds timeout_;
    HttpRequestHeaders defaultHeaders_;
    // Shared with the requests' threads, which may outlive the client.
    std::shared_ptr<std::atomic<bool>> disposed_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace Dravin::Architecture::Http
