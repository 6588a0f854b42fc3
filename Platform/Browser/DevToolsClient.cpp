#include "Platform/Browser/DevToolsClient.h"

#include "Core/Architecture/Logger/Log.h"
#include "Platform/Browser/BrowserDisconnectedError.h"
#include "Platform/Browser/DevToolsCommandText.h"
#include "Platform/Browser/DevToolsError.h"
#include "Platform/Browser/DevToolsPipeThread.h"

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

}  // namespace

std::shared_ptr<DevToolsClient> DevToolsClient::Create(asio::io_context& io, int commandFd, int eventFd,
                                                       std::size_t maxMessageSize) {
    return std::shared_ptr<DevToolsClient>(new DevToolsClient(io, commandFd, eventFd, maxMessageSize));
}

DevToolsClient::DevToolsClient(asio::io_context& io, int commandFd, int eventFd, std::size_t maxMessageSize)
    : io_(io),
      commands_(DevToolsPipeThread::Context(), commandFd),
      events_(DevToolsPipeThread::Context(), eventFd),
      framing_(maxMessageSize) {
    // Commands are written by hand (see writeQueued); asio only says when there is room
    // again.
    commands_.non_blocking(true);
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

Task<json> DevToolsClient::SendCommand(std::string_view method, json params, std::string_view sessionId,
                                       CompletedOn completedOn) {
    TaskCompletionSource<json> source;
    auto task = source.GetTask();
    enqueue(method, params, sessionId, std::move(source), completedOn);
    return task;
}

void DevToolsClient::Post(std::string_view method, json params, std::string_view sessionId) {
    enqueue(method, params, sessionId, std::nullopt, CompletedOn::Context);
}

void DevToolsClient::enqueue(std::string_view method, json& params, std::string_view sessionId,
                             std::optional<TaskCompletionSource<json>> source, CompletedOn completedOn) {
    std::lock_guard lock(mutex_);
    if (closed_) {
        if (source) source->TrySetException(std::make_exception_ptr(BrowserDisconnectedError(closedReason_)));
        return;
    }
    // Only the command's place is taken here; its text is written on the pipe's thread.
    const auto id = ++lastId_;
    pending_.emplace(id, Pending{std::string(method), std::move(source), completedOn});
    queued_.push_back(Command{id, std::string(method), std::move(params), std::string(sessionId)});
    if (!writeActive_) {
        writeActive_ = true;
        asio::post(DevToolsPipeThread::Context(), [self = shared_from_this()] { self->writeQueued(); });
    }
}

void DevToolsClient::writeQueued() {
    for (;;) {
        if (written_ == writing_.size() && !fillWriting()) return;
        const ssize_t n = ::write(commands_.native_handle(), writing_.data() + written_, writing_.size() - written_);
        if (n >= 0) {
            written_ += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            pipeFailed("writing to the browser's DevTools pipe failed: " +
                       std::error_code(errno, std::generic_category()).message());
            return;
        }
    }
    commands_.async_wait(asio::posix::descriptor_base::wait_write,
                         [self = shared_from_this()](asio::error_code error) {
                             if (error) {
                                 self->pipeFailed("writing to the browser's DevTools pipe failed: " + error.message());
                                 return;
                             }
                             self->writeQueued();
                         });
}

bool DevToolsClient::fillWriting() {
    // One very long command must not keep its memory for good.
    if (writing_.capacity() > 4 * WritePieceSize) {
        std::string().swap(writing_);
    } else {
        writing_.clear();
    }
    written_ = 0;
    bool finished = false;
    {
        std::lock_guard lock(mutex_);
        if (descriptorsClosed_ || (closed_ && !finishing_)) {
            writeActive_ = false;
            return false;
        }
        if (nextCommand_ == writingCommands_.size()) {
            writingCommands_.clear();
            nextCommand_ = 0;
            if (queued_.empty()) {
                writeActive_ = false;
                finished = finishing_;
            } else {
                writingCommands_.swap(queued_);
            }
        }
    }
    if (finished) closeDescriptors();
    if (writingCommands_.empty()) return false;
    while (nextCommand_ < writingCommands_.size() && writing_.size() < WritePieceSize) {
        const auto& command = writingCommands_[nextCommand_++];
        DevToolsCommandText::Append(writing_, command.id, command.method, command.params, command.sessionId);
    }
    return true;
}

void DevToolsClient::readMore() {
    events_.async_read_some(asio::buffer(readBuffer_), [self = shared_from_this()](asio::error_code error,
                                                                                   std::size_t n) {
        if (error) {
            self->pipeFailed(error == asio::error::eof ? std::string("the browser closed its DevTools pipe")
                                                       : "reading the browser's DevTools pipe failed: " + error.message());
            return;
        }
        self->received(n);
    });
}

void DevToolsClient::received(std::size_t length) {
    std::vector<json> messages;
    std::vector<std::pair<Pending, json>> answeredHere;
    std::size_t bytes = 0;
    bool paused = false;
    framing_.Feed(
        std::string_view(readBuffer_.data(), length),
        [&](std::string_view text) {
            json message = json::parse(text, nullptr, false);
            if (message.is_discarded() || !message.is_object()) {
                Log::Warning("Unreadable DevTools message ignored ({Length} bytes)", text.size());
                return;
            }
            if (auto pending = takeAnsweredOnPipe(message)) {
                answeredHere.emplace_back(std::move(*pending), std::move(message));
                return;
            }
            bytes += text.size();
            messages.push_back(std::move(message));
        },
        [&](std::size_t skipped) {
            Log::Warning("DevTools message of {Length} bytes skipped: longer than the limit of {Limit} bytes", skipped,
                         framing_.MaxMessageSize());
        });
    {
        std::lock_guard lock(mutex_);
        // Once closed nothing of the pipe reaches the io_context any more; what the browser
        // still writes is read and dropped, so that it never waits for room as it closes.
        if (!closed_ && !messages.empty()) {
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
    if (!paused) readMore();
}

std::optional<DevToolsClient::Pending> DevToolsClient::takeAnsweredOnPipe(const json& message) {
    const auto id = message.find("id");
    if (id == message.end() || !id->is_number_integer()) return std::nullopt;
    std::lock_guard lock(mutex_);
    // Once closed, what is pending fails as the pipe is shut down.
    if (closed_) return std::nullopt;
    const auto found = pending_.find(id->get<std::int64_t>());
    if (found == pending_.end() || found->second.completedOn != CompletedOn::PipeThread) return std::nullopt;
    std::optional<Pending> pending(std::move(found->second));
    pending_.erase(found);
    return pending;
}

void DevToolsClient::pipeFailed(const std::string& reason) {
    bool report = false;
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            closed_ = true;
            closedReason_ = reason;
            report = true;
        }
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
            std::lock_guard lock(mutex_);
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
        if (pending.source) {
            pending.source->TrySetException(std::make_exception_ptr(failure));
        } else {
            Log::Debug("{Failure}", std::string(failure.what()));
        }
    } else if (pending.source) {
        auto result = message.find("result");
        pending.source->TrySetResult(result != message.end() ? std::move(*result) : json::object());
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
    bool written;
    {
        std::unique_lock lock(mutex_);
        if (closed_) return;
        closeByApplication();
        finishing_ = true;
        queued_.push_back(Command{++lastId_, std::string(method), json::object(), {}});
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
        pending.swap(pending_);
        queued_.clear();
    }
    for (auto& [id, each] : pending) {
        if (each.source) each.source->TrySetException(std::make_exception_ptr(BrowserDisconnectedError(failure)));
    }
    if (byBrowser && closedHandler_) closedHandler_(reason);
}

}  // namespace Dravin::Platform::Browser
