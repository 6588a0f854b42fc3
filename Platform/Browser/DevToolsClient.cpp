#include "Platform/Browser/DevToolsClient.h"

#include "Core/Architecture/Logger/Log.h"
#include "Platform/Browser/BrowserDisconnectedError.h"
#include "Platform/Browser/DevToolsCommandText.h"
#include "Platform/Browser/DevToolsError.h"
#include "Platform/Browser/DevToolsPipeThread.h"

#include <fcntl.h>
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

std::string writeFailure(int error) {
    return "writing to the browser's DevTools pipe failed: " +
           std::error_code(error, std::generic_category()).message();
}

// Keeps `buffer`'s memory for the next text, unless one very long text made it large.
void clearKeeping(std::string& buffer, std::size_t kept) {
    if (buffer.capacity() > kept) {
        std::string().swap(buffer);
    } else {
        buffer.clear();
    }
}

}  // namespace

std::shared_ptr<DevToolsClient> DevToolsClient::Create(asio::io_context& io, int commandFd, int eventFd,
                                                       std::size_t maxMessageSize) {
    return std::shared_ptr<DevToolsClient>(new DevToolsClient(io, commandFd, eventFd, maxMessageSize));
}

DevToolsClient::DevToolsClient(asio::io_context& io, int commandFd, int eventFd, std::size_t maxMessageSize)
    : io_(io),
      commands_(DevToolsPipeThread::Context(), commandFd),
      events_(DevToolsPipeThread::Context(), eventFd),
      commandFd_(commandFd),
      framing_(maxMessageSize) {
    // Commands are written by hand (see writeLocked); asio only says when there is room
    // again.
    commands_.non_blocking(true);
    // Room for the calls in flight, so that senders write them at once and the pipe's thread
    // seldom has to; the default size holds only a few long scripts. Where the system allows
    // less, the pipe keeps the size it has.
    (void)::fcntl(commandFd, F_SETPIPE_SZ, PipeSize);
}

DevToolsClient::~DevToolsClient() = default;

void DevToolsClient::OnEvent(const std::string& method, EventHandler handler) {
    handlers_[method].push_back(std::move(handler));
}

void DevToolsClient::OnClosed(ClosedHandler handler) { closedHandler_ = std::move(handler); }

void DevToolsClient::Start() {
    asio::post(DevToolsPipeThread::Context(), [self = shared_from_this()] { self->readMore(); });
}

bool DevToolsClient::IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

Task<json> DevToolsClient::SendCommand(std::string_view method, json params, std::string_view sessionId) {
    TaskCompletionSource<json> source;
    auto task = source.GetTask();
    enqueue(method, params, sessionId, Pending{std::string(method), std::move(source), nullptr});
    return task;
}

void DevToolsClient::SendCommand(std::string_view method, json params, std::string_view sessionId,
                                 AnswerHandler onAnswer) {
    enqueue(method, params, sessionId, Pending{std::string(method), std::nullopt, std::move(onAnswer)});
}

void DevToolsClient::Post(std::string_view method, json params, std::string_view sessionId) {
    enqueue(method, params, sessionId, Pending{std::string(method), std::nullopt, nullptr});
}

void DevToolsClient::enqueue(std::string_view method, const json& params, std::string_view sessionId, Pending pending) {
    // The text is written before the lock is taken: escaping a long script holds up no one.
    // Ids need not go out in order, only be unique.
    const auto id = lastId_.fetch_add(1, std::memory_order_relaxed) + 1;
    thread_local std::string frame;
    clearKeeping(frame, KeptBufferSize);
    DevToolsCommandText::Append(frame, id, method, params, sessionId);
    std::optional<std::string> failure;
    bool report = false;
    {
        std::unique_lock lock(mutex_);
        if (closed_) {
            const auto reason = closedReason_;
            // What the failure runs may send again.
            lock.unlock();
            fail(pending, std::make_exception_ptr(BrowserDisconnectedError(reason)));
            return;
        }
        // Known before it is written: the answer may be read at once.
        {
            std::lock_guard pendingLock(pendingMutex_);
            pending_.emplace(id, std::move(pending));
        }
        failure = writeLocked(frame);
        if (failure) report = failLocked(*failure);
    }
    if (!failure) return;
    // The descriptors belong to the pipe's thread; the command fails with the others.
    asio::post(DevToolsPipeThread::Context(), [self = shared_from_this()] { self->closeDescriptors(); });
    if (report) asio::post(io_, [self = shared_from_this(), reason = *failure] { self->shutDown(reason); });
}

std::optional<std::string> DevToolsClient::writeLocked(std::string_view frame) {
    if (!writeActive_) {
        while (!frame.empty()) {
            const ssize_t n = ::write(commandFd_, frame.data(), frame.size());
            if (n >= 0) {
                frame.remove_prefix(static_cast<std::size_t>(n));
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                break;
            } else if (errno != EINTR) {
                return writeFailure(errno);
            }
        }
        if (frame.empty()) return std::nullopt;
        writeActive_ = true;
        asio::post(DevToolsPipeThread::Context(), [self = shared_from_this()] { self->writeQueued(); });
    }
    outbox_.append(frame);
    return std::nullopt;
}

bool DevToolsClient::failLocked(const std::string& reason) {
    if (closed_) return false;
    closed_ = true;
    closedReason_ = reason;
    return true;
}

void DevToolsClient::writeQueued() {
    for (;;) {
        if (written_ == writing_.size() && !takeOutbox()) return;
        const ssize_t n = ::write(commandFd_, writing_.data() + written_, writing_.size() - written_);
        if (n >= 0) {
            written_ += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            pipeFailed(writeFailure(errno));
            return;
        }
    }
    commands_.async_wait(asio::posix::descriptor_base::wait_write, [self = shared_from_this()](asio::error_code error) {
        if (error) {
            self->pipeFailed("writing to the browser's DevTools pipe failed: " + error.message());
            return;
        }
        self->writeQueued();
    });
}

bool DevToolsClient::takeOutbox() {
    clearKeeping(writing_, KeptBufferSize);
    written_ = 0;
    bool finished = false;
    {
        std::lock_guard lock(mutex_);
        if (descriptorsClosed_ || (closed_ && !finishing_)) {
            writeActive_ = false;
            return false;
        }
        if (outbox_.empty()) {
            // Senders write themselves again.
            writeActive_ = false;
            finished = finishing_;
        } else {
            // The emptied buffer, its memory kept, takes what senders add meanwhile.
            writing_.swap(outbox_);
        }
    }
    if (finished) closeDescriptors();
    return !writing_.empty();
}

void DevToolsClient::readMore() {
    events_.async_read_some(
        asio::buffer(readBuffer_), [self = shared_from_this()](asio::error_code error, std::size_t n) {
            if (error) {
                self->pipeFailed(error == asio::error::eof
                                     ? std::string("the browser closed its DevTools pipe")
                                     : "reading the browser's DevTools pipe failed: " + error.message());
                return;
            }
            self->received(n);
        });
}

void DevToolsClient::received(std::size_t length) {
    // Members, their memory kept from read to read: vectors grown anew for every batch of
    // answers made the allocator sweep its free lists each time.
    auto& messages = read_;
    auto& sizes = readSizes_;
    auto& answeredHere = answeredHere_;
    messages.clear();
    sizes.clear();
    framing_.Feed(
        std::string_view(readBuffer_.data(), length),
        [&](std::string_view text) {
            json message = json::parse(text, nullptr, false);
            if (message.is_discarded() || !message.is_object()) {
                Log::Warning("Unreadable DevTools message ignored ({Length} bytes)", text.size());
                return;
            }
            messages.push_back(std::move(message));
            sizes.push_back(text.size());
        },
        [&](std::size_t skipped) {
            Log::Warning("DevTools message of {Length} bytes skipped: longer than the limit of {Limit} bytes", skipped,
                         framing_.MaxMessageSize());
        });
    std::size_t bytes = 0;
    // Once closed nothing of the pipe reaches the io_context any more (what is pending
    // fails as the pipe is shut down); what the browser still writes is read and dropped,
    // so that it never waits for room as it closes.
    if (!closed_.load(std::memory_order_acquire)) {
        // Apart from mutex_, which a sender holds while it writes: answers do not wait for
        // a write into the pipe. The answers of commands completed here leave the others,
        // in their order.
        std::lock_guard pendingLock(pendingMutex_);
        std::size_t kept = 0;
        for (std::size_t at = 0; at < messages.size(); ++at) {
            if (auto pending = takeAnsweredOnPipeLocked(messages[at])) {
                answeredHere.emplace_back(std::move(*pending), std::move(messages[at]));
                continue;
            }
            bytes += sizes[at];
            if (kept != at) messages[kept] = std::move(messages[at]);
            ++kept;
        }
        messages.resize(kept);
    }
    bool paused = false;
    if (!messages.empty()) {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            unhandled_ += bytes;
            asio::post(io_, [self = shared_from_this(), messages = std::move(messages), bytes]() mutable {
                self->handle(messages, bytes);
            });
        }
        readingPaused_ = !closed_ && unhandled_ > MaxUnhandled;
        // Once paused, reading goes on where the io_context's thread resumes it.
        paused = readingPaused_;
    }
    // After the messages before them are on their way, so that an awaiting coroutine goes
    // on behind those.
    for (auto& [pending, message] : answeredHere) {
        try {
            answer(pending, message);
        } catch (const std::exception& failure) {
            Log::Error("Completing the DevTools command {Method} failed: {Failure}", pending.method, failure);
        }
    }
    answeredHere.clear();
    if (!paused) readMore();
}

std::optional<DevToolsClient::Pending> DevToolsClient::takeAnsweredOnPipeLocked(const json& message) {
    const auto id = message.find("id");
    if (id == message.end() || !id->is_number_integer()) return std::nullopt;
    const auto found = pending_.find(id->get<std::int64_t>());
    if (found == pending_.end() || !found->second.onPipe) return std::nullopt;
    std::optional<Pending> pending(std::move(found->second));
    pending_.erase(found);
    return pending;
}

void DevToolsClient::pipeFailed(const std::string& reason) {
    bool report = false;
    {
        std::lock_guard lock(mutex_);
        report = failLocked(reason);
    }
    closeDescriptors();
    if (report) asio::post(io_, [self = shared_from_this(), reason] { self->shutDown(reason); });
}

void DevToolsClient::closeDescriptors() {
    asio::error_code ignored;
    commands_.close(ignored);
    events_.close(ignored);
    {
        std::lock_guard lock(mutex_);
        descriptorsClosed_ = true;
    }
    descriptorsClosedChanged_.notify_all();
}

void DevToolsClient::handle(std::vector<json>& messages, std::size_t bytes) {
    for (auto& message : messages) handleMessage(message);
    bool resume = false;
    {
        std::lock_guard lock(mutex_);
        unhandled_ -= bytes;
        if (readingPaused_ && unhandled_ <= MaxUnhandled / 2 && !closed_) {
            readingPaused_ = false;
            resume = true;
        }
    }
    if (resume) asio::post(DevToolsPipeThread::Context(), [self = shared_from_this()] { self->readMore(); });
}

void DevToolsClient::handleMessage(json& message) {
    if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
        Pending pending;
        {
            std::lock_guard lock(pendingMutex_);
            auto found = pending_.find(id->get<std::int64_t>());
            if (found == pending_.end()) return;
            pending = std::move(found->second);
            pending_.erase(found);
        }
        answer(pending, message);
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

void DevToolsClient::answer(Pending& pending, json& message) {
    if (auto error = message.find("error"); error != message.end()) {
        DevToolsError failure(pending.method, error->value("code", 0), error->value("message", std::string()));
        if (pending.source || pending.onPipe) {
            fail(pending, std::make_exception_ptr(failure));
        } else {
            Log::Debug("{Failure}", std::string(failure.what()));
        }
        return;
    }
    if (!pending.source && !pending.onPipe) return;
    auto found = message.find("result");
    // An empty object is made only for an answer without one.
    json missing;
    json& result = found != message.end() ? *found : (missing = json::object());
    if (pending.onPipe) {
        pending.onPipe(&result, nullptr);
    } else {
        pending.source->TrySetResult(std::move(result));
    }
}

void DevToolsClient::fail(Pending& pending, const std::exception_ptr& failure) {
    if (pending.onPipe) {
        pending.onPipe(nullptr, failure);
    } else if (pending.source) {
        pending.source->TrySetException(failure);
    }
}

void DevToolsClient::Close() {
    {
        std::lock_guard lock(mutex_);
        closeByApplication();
    }
    asio::post(DevToolsPipeThread::Context(), [self = shared_from_this()] { self->closeDescriptors(); });
    asio::post(io_, [self = shared_from_this()] { self->shutDown(closedByApplication); });
}

void DevToolsClient::CloseWith(std::string_view method, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::string frame;
    DevToolsCommandText::Append(frame, lastId_.fetch_add(1, std::memory_order_relaxed) + 1, method, json::object(), {});
    bool written;
    {
        std::unique_lock lock(mutex_);
        if (closed_) return;
        closeByApplication();
        finishing_ = true;
        // Written by the pipe's thread, which closes the pipe behind it.
        outbox_.append(frame);
        if (!writeActive_) {
            writeActive_ = true;
            asio::post(DevToolsPipeThread::Context(), [self = shared_from_this()] { self->writeQueued(); });
        }
        // On the pipe's own thread (a client dropped there) nobody else could write.
        if (!DevToolsPipeThread::Context().get_executor().running_in_this_thread()) {
            descriptorsClosedChanged_.wait_until(lock, deadline, [this] { return descriptorsClosed_; });
        }
        written = descriptorsClosed_;
    }
    if (!written) asio::post(DevToolsPipeThread::Context(), [self = shared_from_this()] { self->closeDescriptors(); });
    asio::post(io_, [self = shared_from_this()] { self->shutDown(closedByApplication); });
}

void DevToolsClient::closeByApplication() {
    if (closed_) return;
    closed_ = true;
    closedByApplication_ = true;
    closedReason_ = closedByApplication;
}

void DevToolsClient::shutDown(const std::string& reason) {
    std::unordered_map<std::int64_t, Pending> pending;
    std::string failure;
    bool byBrowser;
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return;
        shutDown_ = true;
        failure = closedReason_.empty() ? reason : closedReason_;
        byBrowser = !closedByApplication_;
        {
            std::lock_guard pendingLock(pendingMutex_);
            pending.swap(pending_);
        }
        std::string().swap(outbox_);
    }
    for (auto& [id, each] : pending) {
        fail(each, std::make_exception_ptr(BrowserDisconnectedError(failure)));
    }
    if (byBrowser && closedHandler_) closedHandler_(reason);
}

}  // namespace Dravin::Platform::Browser
