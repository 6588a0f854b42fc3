#include "Platform/Browser/DevToolsClient.h"

#include "Core/Architecture/Logger/Log.h"
#include "Platform/Browser/BrowserDisconnectedError.h"
#include "Platform/Browser/DevToolsError.h"

#include <poll.h>
#include <unistd.h>

#include <asio/buffer.hpp>
#include <asio/post.hpp>

#include <cerrno>
#include <exception>
#include <system_error>

namespace Dravin::Platform::Browser {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;
using Architecture::Logger::Log;
using nlohmann::json;

namespace {

constexpr const char* closedByApplication = "the DevTools pipe was closed by the application";

// Writes all of `bytes` to the non-blocking `fd`, waiting for room until `deadline`;
// false when the pipe broke or stayed full.
bool writeAll(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd writable{fd, POLLOUT, 0};
        if (poll(&writable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<DevToolsClient> DevToolsClient::Create(asio::io_context& io, int commandFd, int eventFd,
                                                       std::size_t maxMessageSize) {
    return std::shared_ptr<DevToolsClient>(new DevToolsClient(io, commandFd, eventFd, maxMessageSize));
}

DevToolsClient::DevToolsClient(asio::io_context& io, int commandFd, int eventFd, std::size_t maxMessageSize)
    : io_(io), commands_(io, commandFd), events_(io, eventFd), framing_(maxMessageSize) {
    // Commands are written by hand under the lock (see writeQueued); asio only says when
    // there is room again.
    commands_.non_blocking(true);
}

DevToolsClient::~DevToolsClient() = default;

void DevToolsClient::OnEvent(const std::string& method, EventHandler handler) {
    handlers_[method].push_back(std::move(handler));
}

void DevToolsClient::OnClosed(ClosedHandler handler) { closedHandler_ = std::move(handler); }

void DevToolsClient::Start() {
    asio::post(io_, [self = shared_from_this()] { self->readMore(); });
}

bool DevToolsClient::IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

Task<json> DevToolsClient::SendCommand(std::string_view method, json params, std::string_view sessionId) {
    TaskCompletionSource<json> source;
    auto task = source.GetTask();
    enqueue(method, params, sessionId, std::move(source));
    return task;
}

void DevToolsClient::Post(std::string_view method, json params, std::string_view sessionId) {
    enqueue(method, params, sessionId, std::nullopt);
}

std::string DevToolsClient::frame(std::int64_t id, std::string_view method, json params,
                                  std::string_view sessionId) {
    json message = json::object();
    message["id"] = id;
    message["method"] = method;
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    message["params"] = std::move(params);
    // Invalid UTF-8 in a script or a value is replaced rather than losing the command.
    std::string framed;
    DevToolsFraming::AppendFrame(framed, message.dump(-1, ' ', false, json::error_handler_t::replace));
    return framed;
}

std::int64_t DevToolsClient::enqueue(std::string_view method, json& params, std::string_view sessionId,
                                     std::optional<TaskCompletionSource<json>> source) {
    std::int64_t id;
    {
        std::lock_guard lock(mutex_);
        id = ++lastId_;
    }
    // The text is built outside the lock; only the append fixes the order on the pipe.
    std::string framed = frame(id, method, std::move(params), sessionId);

    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            if (source) source->TrySetException(std::make_exception_ptr(BrowserDisconnectedError(closedReason_)));
            return id;
        }
        pending_.emplace(id, Pending{std::string(method), std::move(source)});
        queued_ += framed;
        if (!writeActive_) {
            writeActive_ = true;
            schedule = true;
        }
    }
    if (schedule) asio::post(io_, [self = shared_from_this()] { self->writeQueued(); });
    return id;
}

void DevToolsClient::writeQueued() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (closed_) {
            writeActive_ = false;
            return;
        }
        if (written_ == writing_.size()) {
            writing_.clear();
            written_ = 0;
            writing_.swap(queued_);
            if (writing_.empty()) {
                writeActive_ = false;
                return;
            }
        }
        const ssize_t n = ::write(commands_.native_handle(), writing_.data() + written_, writing_.size() - written_);
        if (n >= 0) {
            written_ += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            const std::error_code error(errno, std::generic_category());
            lock.unlock();
            shutDown("writing to the browser's DevTools pipe failed: " + error.message());
            return;
        }
    }
    lock.unlock();
    commands_.async_wait(asio::posix::descriptor_base::wait_write,
                         [self = shared_from_this()](asio::error_code error) {
                             if (error) {
                                 self->shutDown("writing to the browser's DevTools pipe failed: " + error.message());
                                 return;
                             }
                             self->writeQueued();
                         });
}

void DevToolsClient::readMore() {
    events_.async_read_some(
        asio::buffer(readBuffer_), [self = shared_from_this()](asio::error_code error, std::size_t n) {
            if (error) {
                self->shutDown(error == asio::error::eof
                                   ? std::string("the browser closed its DevTools pipe")
                                   : "reading the browser's DevTools pipe failed: " + error.message());
                return;
            }
            self->framing_.Feed(
                std::string_view(self->readBuffer_.data(), n),
                [&](std::string_view message) { self->handleMessage(message); },
                [&](std::size_t length) {
                    Log::Warning("DevTools message of {Length} bytes skipped: longer than the limit of {Limit} bytes",
                                 length, self->framing_.MaxMessageSize());
                });
            if (!self->IsClosed()) self->readMore();
        });
}

void DevToolsClient::handleMessage(std::string_view text) {
    json message = json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        Log::Warning("Unreadable DevTools message ignored ({Length} bytes)", text.size());
        return;
    }
    if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
        Pending pending;
        {
            std::lock_guard lock(mutex_);
            auto found = pending_.find(id->get<std::int64_t>());
            if (found == pending_.end()) return;
            pending = std::move(found->second);
            pending_.erase(found);
        }
        if (auto error = message.find("error"); error != message.end()) {
            DevToolsError failure(pending.method, error->value("code", 0), error->value("message", std::string()));
            if (pending.source) {
                pending.source->TrySetException(std::make_exception_ptr(failure));
            } else {
                Log::Debug("{Failure}", std::string(failure.what()));
            }
        } else if (pending.source) {
            auto result = message.find("result");
            pending.source->TrySetResult(result != message.end() ? std::move(*result) : json::object());
        }
        return;
    }
    auto method = message.find("method");
    if (method == message.end() || !method->is_string()) return;
    auto handlers = handlers_.find(method->get_ref<const std::string&>());
    if (handlers == handlers_.end()) return;
    static const json noParams = json::object();
    auto params = message.find("params");
    auto session = message.find("sessionId");
    DevToolsEvent event{handlers->first, params != message.end() ? *params : noParams,
                        session != message.end() && session->is_string()
                            ? std::string_view(session->get_ref<const std::string&>())
                            : std::string_view()};
    for (const auto& handler : handlers->second) {
        try {
            handler(event);
        } catch (const std::exception& failure) {
            Log::Error("Handling the DevTools event {Method} failed: {Failure}", handlers->first, failure);
        }
    }
}

void DevToolsClient::Close() {
    {
        std::lock_guard lock(mutex_);
        closeByApplication();
    }
    asio::post(io_, [self = shared_from_this()] { self->shutDown(closedByApplication); });
}

void DevToolsClient::CloseWith(std::string_view method, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const bool onIoThread = io_.get_executor().running_in_this_thread();
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closeByApplication();
        // The rest of a frame cut short, the frames queued, then the last command.
        std::string rest = writing_.substr(written_);
        rest += queued_;
        rest += frame(++lastId_, method, json::object(), {});
        writing_.clear();
        written_ = 0;
        queued_.clear();
        (void)writeAll(commands_.native_handle(), rest, deadline);
        // Nobody reads the pipe while this thread is held: closed now, a browser that
        // writes as it closes is not left waiting for room.
        if (onIoThread) closeDescriptors();
    }
    asio::post(io_, [self = shared_from_this()] { self->shutDown(closedByApplication); });
}

void DevToolsClient::closeByApplication() {
    if (closed_) return;
    closed_ = true;
    closedByApplication_ = true;
    closedReason_ = closedByApplication;
}

void DevToolsClient::closeDescriptors() {
    asio::error_code ignored;
    commands_.close(ignored);
    events_.close(ignored);
}

void DevToolsClient::shutDown(const std::string& reason) {
    std::unordered_map<std::int64_t, Pending> pending;
    std::string failure;
    bool byBrowser;
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return;
        shutDown_ = true;
        if (!closed_) {
            closed_ = true;
            closedReason_ = reason;
        }
        failure = closedReason_;
        byBrowser = !closedByApplication_;
        pending.swap(pending_);
        queued_.clear();
        closeDescriptors();
    }
    for (auto& [id, each] : pending) {
        if (each.source) each.source->TrySetException(std::make_exception_ptr(BrowserDisconnectedError(failure)));
    }
    if (byBrowser && closedHandler_) closedHandler_(reason);
}

}  // namespace Dravin::Platform::Browser
